#pragma once

// What an update package may hold. A package is a tar.gz of one folder, the
// program's new application folder; each entry is admitted (or the whole
// package refused) before anything of it is written, so nothing can land
// outside the new folder: no absolute paths, no "..", no links that point
// out of it or lead further entries through them, no device files, pipes or
// sockets.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace kestrow {

enum class EntryKind { directory, regular_file, symbolic_link, hard_link, other };

struct PackageEntry {
  std::string path;  // as the archive names it
  EntryKind kind = EntryKind::regular_file;
  // A symbolic link's target as written, or a hard link's target entry.
  std::string link_target;
  unsigned mode = 0;  // permission bits
};

class PackageLayout {
 public:
  // `executable` is the program's path inside the folder, e.g. "bin/kestrow-desktop".
  explicit PackageLayout(std::string executable) : executable_(std::move(executable)) {}

  // Admits the next entry: gives its path inside the new folder ("" for the
  // folder itself), or why the package is refused.
  tl::expected<std::string, std::string> admit(const PackageEntry& entry);

  // Once every entry is in: the package had its one folder, and the program
  // in it, executable.
  tl::expected<void, std::string> finish() const;

  // Where a path of the package (a hard link's target) lies inside the new
  // folder, or nothing when it is not a plain path in the package's folder.
  std::optional<std::string> inside_path(std::string_view path) const;

 private:
  std::string executable_;
  std::string top_;  // the one top-level folder's name, once seen
  std::set<std::string, std::less<>> paths_;
  std::set<std::string, std::less<>> links_;
  std::set<std::string, std::less<>> files_;
  bool has_executable_ = false;
};

// The permission bits an unpacked entry gets: read, write and execute as
// packed, never set-user-ID, set-group-ID or sticky.
unsigned unpacked_permissions(unsigned mode);

}  // namespace kestrow
