#include "update/package_layout.h"

#include <optional>
#include <vector>

namespace kestrow {
namespace {

tl::unexpected<std::string> refuse(std::string_view path, std::string_view why) {
  return tl::unexpected("the package's entry \"" + std::string(path) + "\" " + std::string(why));
}

// The path's components; one trailing "/" (directories) and one leading "./"
// are allowed. Nothing when a component is empty, "." or "..".
std::optional<std::vector<std::string>> components(std::string_view path) {
  if (path.starts_with("./")) path.remove_prefix(2);
  if (path.ends_with('/')) path.remove_suffix(1);
  if (path.empty()) return std::nullopt;
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t end = path.find('/');
    const std::string_view part = path.substr(0, end);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    parts.emplace_back(part);
    if (end == std::string_view::npos) return parts;
    path.remove_prefix(end + 1);
  }
}

std::string join(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
  std::string path;
  for (std::size_t index = from; index < to; ++index) {
    if (!path.empty()) path += '/';
    path += parts[index];
  }
  return path;
}

// Where a link's target lands, as a path inside the folder, when it stays
// inside: the target is relative and climbs with leading ".." only, never
// above the folder; the rest goes down by plain names. ("" is the folder.)
std::optional<std::string> link_destination(const std::vector<std::string>& link_parts,
                                            std::string_view target) {
  if (target.empty() || target.starts_with('/')) return std::nullopt;
  // The link's own folder, inside the new folder.
  std::vector<std::string> place(link_parts.begin() + 1, link_parts.end() - 1);
  bool climbing = true;
  for (;;) {
    const std::size_t end = target.find('/');
    const std::string_view part = target.substr(0, end);
    if (part == ".." && climbing) {
      if (place.empty()) return std::nullopt;
      place.pop_back();
    } else if (part.empty() || part == "." || part == "..") {
      // A "." or ".." after a name could be resolved through another link,
      // which a reading of the text alone cannot follow.
      if (!(part.empty() && end == std::string_view::npos)) return std::nullopt;
    } else {
      climbing = false;
      place.emplace_back(part);
    }
    if (end == std::string_view::npos) break;
    target.remove_prefix(end + 1);
  }
  return join(place, 0, place.size());
}

}  // namespace

tl::expected<std::string, std::string> PackageLayout::admit(const PackageEntry& entry) {
  if (entry.path.starts_with('/')) return refuse(entry.path, "is an absolute path");
  const auto parts = components(entry.path);
  if (!parts) return refuse(entry.path, "is not a plain relative path");

  if (top_.empty()) top_ = parts->front();
  if (parts->front() != top_) return refuse(entry.path, "is outside the package's one folder");
  const std::string inside = join(*parts, 1, parts->size());

  if (inside.empty() && entry.kind != EntryKind::directory)
    return refuse(entry.path, "stands where the package's folder should be");
  // Writing through a link the package made would land wherever it points.
  for (std::size_t length = 1; length < parts->size() - 1; ++length)
    if (links_.contains(join(*parts, 1, 1 + length)))
      return refuse(entry.path, "lies under a link");
  if (!paths_.insert(inside).second) return refuse(entry.path, "appears twice");

  switch (entry.kind) {
    case EntryKind::directory:
      break;
    case EntryKind::regular_file:
      files_.insert(inside);
      break;
    case EntryKind::symbolic_link:
      if (!link_destination(*parts, entry.link_target))
        return refuse(entry.path, "links outside the package's folder");
      links_.insert(inside);
      break;
    case EntryKind::hard_link: {
      const auto target = inside_path(entry.link_target);
      if (!target || !files_.contains(*target))
        return refuse(entry.path, "is a hard link to something other than a file before it");
      files_.insert(inside);
      break;
    }
    case EntryKind::other:
      return refuse(entry.path, "is a device, pipe or socket");
  }
  if (inside == executable_) {
    if (entry.kind != EntryKind::regular_file && entry.kind != EntryKind::hard_link)
      return refuse(entry.path, "is not a file");
    has_executable_ = (entry.mode & 0100) != 0;
  }
  return inside;
}

std::optional<std::string> PackageLayout::inside_path(std::string_view path) const {
  const auto parts = components(path);
  if (!parts || parts->front() != top_) return std::nullopt;
  return join(*parts, 1, parts->size());
}

tl::expected<void, std::string> PackageLayout::finish() const {
  if (top_.empty()) return tl::unexpected(std::string("the package is empty"));
  if (!has_executable_)
    return tl::unexpected("the package holds no executable " + top_ + "/" + executable_);
  return {};
}

unsigned unpacked_permissions(unsigned mode) {
  return mode & 0777;
}

}  // namespace kestrow
