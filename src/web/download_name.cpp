#include "web/download_name.h"

#include <algorithm>
#include <cstdint>

#include "url/utf8.h"

namespace kestrow {

namespace {

// The longest file name Linux file systems take, in bytes.
constexpr std::size_t file_name_limit = 255;
constexpr std::string_view partial_suffix = ".part";
// The engine writes a download to its destination's name with this added,
// and fails the download when that name is too long.
constexpr std::string_view engine_suffix = ".wkdownload";

// Characters that would make the name more than one path component, or hide
// what it is: separators, control characters, and the bidirectional controls
// with which "invoice<U+202E>fdp.exe" shows as "invoiceexe.pdf".
bool replaced_in_names(char32_t c) {
  if (c == U'/' || c == U':' || c == U'\\') return true;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string clean(std::string_view suggested) {
  std::u32string name = url::utf8_decode(suggested);
  std::replace_if(name.begin(), name.end(), replaced_in_names, U'_');
  // Dots and white space go from the start together: taking the dots once
  // between two trims would leave ". .." as "..", and " . .x" as a hidden file.
  auto first = std::find_if_not(name.begin(), name.end(),
                                [](char32_t c) { return c == U'.' || is_white_space(c); });
  auto last = std::find_if_not(name.rbegin(), name.rend(), is_white_space).base();
  if (first >= last) return std::string(fallback_download_name);
  return url::utf8_encode(std::u32string(first, last));
}

// The longest start of `text` (valid UTF-8) of at most `limit` bytes that ends
// between two characters.
std::string_view cut_to_bytes(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string shorten(std::string name) {
  if (name.size() <= download_name_limit) return name;
  std::size_t dot = name.rfind('.');
  std::string extension;
  if (dot != std::string::npos && name.size() - dot <= kept_extension_limit)
    extension = name.substr(dot);
  std::string_view stem = std::string_view(name).substr(0, name.size() - extension.size());
  return std::string(cut_to_bytes(stem, download_name_limit - extension.size())) + extension;
}

// A name the user may have downloaded before, "report (1).pdf", counts again
// from its plain name when that is taken, so copies never pile up as
// "report (1) (1).pdf".
std::string drop_copy_number(std::string name,
                             const std::function<bool(const std::string&)>& taken) {
  std::size_t first_dot = name.find('.');
  std::string_view base = std::string_view(name).substr(0, first_dot);
  std::size_t open = base.rfind(" (");
  if (open == std::string_view::npos || !base.ends_with(')')) return name;
  std::string_view digits = base.substr(open + 2, base.size() - open - 3);
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return name;
  std::string plain = std::string(base.substr(0, open));
  if (first_dot != std::string::npos) plain += name.substr(first_dot);
  return taken(plain) ? plain : name;
}

std::string number(std::string name, const std::function<bool(const std::string&)>& taken) {
  if (!taken(name)) return name;
  std::size_t dot = name.rfind('.');
  std::string stem = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  for (std::uint64_t copy = 1;; ++copy) {
    std::string numbered = stem + " (" + std::to_string(copy) + ")" + extension;
    if (!taken(numbered)) return numbered;
  }
}

}  // namespace

std::filesystem::path choose_download_path(std::string_view suggested_name,
                                           const std::filesystem::path& folder,
                                           const PendingDownloads& pending,
                                           const EntryExists& exists) {
  auto taken = [&](const std::string& name) {
    std::filesystem::path path = folder / name;
    if (exists(path)) return true;
    return std::any_of(pending.begin(), pending.end(),
                       [&](const auto& download) { return download.second == path; });
  };
  return folder / number(drop_copy_number(shorten(clean(suggested_name)), taken), taken);
}

std::string partial_download_name(std::string_view name, std::string_view tag) {
  std::size_t room =
      file_name_limit - engine_suffix.size() - 2 - tag.size() - partial_suffix.size();
  return "." + std::string(cut_to_bytes(name, room)) + "." + std::string(tag) +
         std::string(partial_suffix);
}

bool is_partial_download_name(std::string_view name) {
  if (name.ends_with(engine_suffix)) name.remove_suffix(engine_suffix.size());
  if (!name.starts_with('.') || !name.ends_with(partial_suffix)) return false;
  name.remove_suffix(partial_suffix.size());
  constexpr std::size_t tag_size = 8;
  // A dot, at least one byte of name, a dot, the tag.
  if (name.size() < 1 + 1 + 1 + tag_size) return false;
  std::string_view tag = name.substr(name.size() - tag_size);
  auto is_tag_digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  return name[name.size() - tag_size - 1] == '.' &&
         std::all_of(tag.begin(), tag.end(), is_tag_digit);
}

std::string unfinished_downloads_record(const std::set<std::filesystem::path>& partials) {
  std::string record;
  for (const std::filesystem::path& partial : partials) {
    record += partial.native();
    record += '\0';
  }
  return record;
}

std::vector<std::filesystem::path> recorded_unfinished_downloads(std::string_view record) {
  std::vector<std::filesystem::path> partials;
  while (!record.empty()) {
    const std::size_t end = record.find('\0');
    // A record cut short ends in a path it never finished writing.
    if (end == std::string_view::npos) break;
    const std::filesystem::path partial(record.substr(0, end));
    record.remove_prefix(end + 1);
    const std::string name = partial.filename().native();
    if (partial.is_absolute() && is_partial_download_name(name) && !name.ends_with(engine_suffix))
      partials.push_back(partial);
  }
  return partials;
}

std::filesystem::path engine_working_file(const std::filesystem::path& partial) {
  return std::filesystem::path(partial.native() + std::string(engine_suffix));
}

}  // namespace kestrow
