// libFuzzer target for the entries of an update package, PackageLayout:
// anyone on the network path to the update server can offer a package. Its
// signature is checked first, but the rules must hold for any archive all
// the same: they are what keeps a signed mistake from writing elsewhere.
//
// The input is a list of entries, each a kind letter ('d' folder, 'f' file,
// 'x' executable file, 'l' symbolic link, 'h' hard link, 'o' anything else;
// other bytes pick one too), the path, a NUL byte, the link target and a NUL
// byte. The entries are admitted in turn until one is refused, as the
// unpacker does. Every admitted entry's place is a plain relative path, and
// written there (through the links admitted before or after it, as the disk
// would resolve them) it lands inside the new folder; so does every admitted
// link's target, and a hard link's target is a file admitted before it. A
// package that finishes holds the program, executable.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "invariant.h"
#include "update/package_layout.h"

namespace {

using namespace kestrow;
using fuzz::require;

constexpr std::string_view executable = "bin/kestrow-desktop";

struct Placed {
  EntryKind kind;
  std::string link_target;
  unsigned mode;
};

// The admitted entries by their place inside the new folder.
using Model = std::map<std::string, Placed, std::less<>>;

PackageEntry entry_of(char letter, std::string path, std::string target) {
  switch (letter) {
    case 'd':
      return {std::move(path), EntryKind::directory, std::move(target), 0755};
    case 'f':
      return {std::move(path), EntryKind::regular_file, std::move(target), 0644};
    case 'x':
      return {std::move(path), EntryKind::regular_file, std::move(target), 0755};
    case 'l':
      return {std::move(path), EntryKind::symbolic_link, std::move(target), 0777};
    case 'h':
      return {std::move(path), EntryKind::hard_link, std::move(target), 0755};
    case 'o':
      return {std::move(path), EntryKind::other, std::move(target), 0600};
    default:
      return entry_of("dfxlho"[static_cast<unsigned char>(letter) % 6], std::move(path),
                      std::move(target));
  }
}

std::vector<PackageEntry> entries_of(std::string_view input) {
  std::vector<PackageEntry> entries;
  while (!input.empty()) {
    const char letter = input.front();
    input.remove_prefix(1);
    std::string fields[2];
    for (std::string& field : fields) {
      const std::size_t end = input.find('\0');
      field = std::string(input.substr(0, end));
      input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    entries.push_back(entry_of(letter, std::move(fields[0]), std::move(fields[1])));
  }
  return entries;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

// Resolves `path` from the folder `from` (both inside the new folder) as the
// disk would, following the admitted symbolic links in it (the last
// component too when `follow_last`). Gives false when it leads out of the
// folder; a loop of links ends in an error on the disk, which is inside.
bool stays_inside(const Model& model, std::vector<std::string> from, std::string_view path,
                  bool follow_last, int links_left = 40) {
  if (path.starts_with('/')) return false;
  while (!path.empty()) {
    const std::size_t end = path.find('/');
    const std::string_view part = path.substr(0, end);
    path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (from.empty()) return false;
      from.pop_back();
      continue;
    }
    from.emplace_back(part);
    const bool last = path.empty();
    const auto found = model.find(joined(from));
    if (found == model.end() || found->second.kind != EntryKind::symbolic_link ||
        (last && !follow_last))
      continue;
    if (links_left == 0) return true;
    // The rest of the path goes on from where the link leads.
    from.pop_back();
    std::string rest = found->second.link_target;
    if (!path.empty()) rest += "/" + std::string(path);
    return stays_inside(model, from, rest, follow_last, links_left - 1);
  }
  return true;
}

std::vector<std::string> folder_of(const std::string& inside) {
  std::vector<std::string> parts;
  std::string_view rest = inside;
  while (rest.find('/') != std::string_view::npos) {
    parts.emplace_back(rest.substr(0, rest.find('/')));
    rest.remove_prefix(rest.find('/') + 1);
  }
  return parts;
}

void check_plain(const std::string& inside) {
  if (inside.empty()) return;
  require(!inside.starts_with('/') && !inside.ends_with('/'), "a place that is not relative",
          inside);
  std::string_view rest = inside;
  for (;;) {
    const std::string_view part = rest.substr(0, rest.find('/'));
    require(!part.empty() && part != "." && part != "..", "a place that is not plain", inside);
    if (rest.find('/') == std::string_view::npos) break;
    rest.remove_prefix(rest.find('/') + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PackageLayout layout{std::string(executable)};
  Model model;
  bool refused = false;
  for (const PackageEntry& entry : entries_of(fuzz::text_of(data, size))) {
    const auto inside = layout.admit(entry);
    if (!inside) {
      refused = true;
      break;
    }
    check_plain(*inside);
    require(!model.contains(*inside), "two entries in one place", *inside);
    require(!inside->empty() || entry.kind == EntryKind::directory,
            "something other than a folder as the new folder", entry.path);
    require(entry.kind != EntryKind::other, "a device, pipe or socket admitted", entry.path);
    if (entry.kind == EntryKind::hard_link) {
      const auto target = layout.inside_path(entry.link_target);
      require(target.has_value(), "a hard link to no place in the package", entry.link_target);
      const auto found = model.find(*target);
      require(found != model.end() && (found->second.kind == EntryKind::regular_file ||
                                       found->second.kind == EntryKind::hard_link),
              "a hard link to something other than a file admitted before it", entry.link_target);
    }
    require((unpacked_permissions(entry.mode) & ~0777u) == 0, "a set-ID or sticky bit kept");
    model.emplace(*inside, Placed{entry.kind, entry.link_target, entry.mode});
  }

  for (const auto& [inside, placed] : model) {
    require(stays_inside(model, {}, inside, false), "an entry written outside the new folder",
            inside);
    if (placed.kind == EntryKind::symbolic_link)
      require(stays_inside(model, folder_of(inside), placed.link_target, true),
              "a link that leads outside the new folder", inside + " -> " + placed.link_target);
    if (placed.kind == EntryKind::hard_link)
      require(stays_inside(model, {}, *layout.inside_path(placed.link_target), false),
              "a hard link to a place outside the new folder", inside);
  }

  if (!refused && layout.finish()) {
    const auto program = model.find(executable);
    require(program != model.end() &&
                (program->second.kind == EntryKind::regular_file ||
                 program->second.kind == EntryKind::hard_link) &&
                (program->second.mode & 0100) != 0,
            "a package without its executable program finishes");
  }
  return 0;
}
