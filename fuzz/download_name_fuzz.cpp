// libFuzzer target for the names of downloads, choose_download_path: any web
// server suggests them. The input is the suggested name, then the names of
// the entries already in the Downloads folder, each after a NUL byte (the
// engine hands the suggestion over as C text, so it never holds one).
//
// The chosen path is one plain entry of the folder: never empty, "." or "..",
// no separator, control or bidirectional control character, not hidden,
// valid UTF-8, within the byte limit while nothing is taken (and within the
// file systems' 255 bytes with a copy number), and never an entry that exists
// or a path handed to a download in progress. Each path chosen is then taken,
// by a file or by a download in progress, and the next choice must avoid it
// too. The unfinished download's hidden name beside it stays short enough
// for the engine's own working name.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "invariant.h"
#include "url/utf8.h"
#include "web/download_name.h"

namespace {

using namespace kestrow;
using fuzz::require;
namespace fs = std::filesystem;

constexpr std::size_t file_name_limit = 255;
constexpr std::string_view engine_suffix = ".wkdownload";

bool is_valid_utf8(const std::string& text) {
  return url::utf8_encode(url::utf8_decode(text)) == text;
}

// Characters that must never reach a file name: they would make it more than
// one path component or hide what it is.
bool forbidden(char32_t c) {
  return c == U'/' || c == U'\\' || c == U':' || c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
         c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

void check_name(const std::string& name, bool nothing_taken) {
  require(!name.empty() && name != "." && name != "..", "not a name", name);
  require(name.front() != '.', "a hidden name", name);
  require(is_valid_utf8(name), "a name that is not UTF-8", name);
  for (const char32_t c : url::utf8_decode(name))
    require(!forbidden(c), "a separator or control character in the name", name);
  require(name.size() <= (nothing_taken ? download_name_limit : file_name_limit),
          "a name past the limit", name);

  const std::string partial = partial_download_name(name, "0f3a9c21");
  require(partial.front() == '.' && partial.find('/') == std::string::npos,
          "an unfinished download's name that is not a hidden name", partial);
  require(partial.size() + engine_suffix.size() <= file_name_limit,
          "an unfinished download's name too long for the engine", partial);
  require(is_valid_utf8(partial), "an unfinished download's name that is not UTF-8", partial);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::text_of(data, size);
  const std::string_view suggested = input.substr(0, input.find('\0'));
  std::set<std::string, std::less<>> existing;
  while (input.find('\0') != std::string_view::npos) {
    input.remove_prefix(input.find('\0') + 1);
    existing.emplace(input.substr(0, input.find('\0')));
  }

  const fs::path folder = "/home/user/Downloads";
  const EntryExists exists = [&](const fs::path& path) {
    return path.parent_path() == folder && existing.contains(path.filename().string());
  };
  PendingDownloads pending;
  for (int round = 0; round < 4; ++round) {
    const bool nothing_taken = existing.empty() && pending.empty();
    const fs::path path = choose_download_path(suggested, folder, pending, exists);
    const std::string name = path.filename().string();
    require(path == folder / name && path.parent_path() == folder,
            "a path that is not an entry of the folder", path.string());
    check_name(name, nothing_taken);
    require(!exists(path), "a path that names an existing entry", path.string());
    for (const auto& download : pending)
      require(download.second != path, "a path of a download in progress", path.string());
    // Taken from now on: alternately by a file that appeared and by a
    // download still in progress.
    if (round % 2 == 0)
      pending.emplace("https://app.example.com/export", path);
    else
      existing.insert(name);
  }
  return 0;
}
