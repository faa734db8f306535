/*
 * Decides which folder an update may replace, working from paths, names and text passed in,
 * without reading the disk itself. The caller finds the folder from the executable's path, lists
 * its entries and loads its record, and the check then compares the two in both directions. The
 * naming helpers keep the making and the recognising of update folders on one prefix.
 */
#include "update/application_folder.h"

#include <algorithm>
#include <set>

#include "config/configuration.h"

namespace kestrow {

std::string executable_in_folder() {
  return "bin/" + std::string(configuration::package_name);
}

std::optional<std::filesystem::path> application_folder_of(
    const std::filesystem::path& executable) {
  const std::filesystem::path bin = executable.parent_path();
  if (executable.filename() != configuration::package_name || bin.filename() != "bin")
    return std::nullopt;
  std::filesystem::path folder = bin.parent_path();
  // /opt/app/bin/<name> gives /opt/app. /bin/<name> would give the root directory and a relative
  // bin/<name> an empty path, and neither can be swapped as a folder.
  if (folder.empty() || folder == folder.root_path()) return std::nullopt;
  return folder;
}

std::optional<std::vector<std::string>> read_folder_record(std::string_view record) {
  std::vector<std::string> names;
  // The views point into the caller's text, so they stay valid while names grows.
  std::set<std::string_view> seen;
  while (!record.empty()) {
    const std::size_t end = record.find('\n');
    const std::string_view line = record.substr(0, end);
    // A last line without a line feed empties the record here, which ends the loop.
    record = end == std::string_view::npos ? std::string_view() : record.substr(end + 1);
    if (line.empty() || line.starts_with('#')) continue;
    // The explicit length 3 keeps the zero byte in the set; without it the view would end after
    // "/". Refusing "\r" means that a name in a record with CRLF line ends makes the whole record
    // unreadable.
    const bool plain = line != "." && line != ".." && line != folder_record_name &&
                       line.find_first_of(std::string_view("/\0\r", 3)) == std::string_view::npos;
    if (!plain || !seen.insert(line).second) return std::nullopt;
    names.emplace_back(line);
  }
  return names;
}

tl::expected<void, std::string> check_own_application_folder(
    std::span<const std::string> entry_names, const std::optional<std::string>& record) {
  const std::string record_name(folder_record_name);
  if (!record)
    return tl::unexpected("has no " + record_name +
                          " naming its files, so it is not a folder of the program's own");
  const auto recorded = read_folder_record(*record);
  if (!recorded) return tl::unexpected("has a " + record_name + " that is not a list of entries");
  for (const std::string& name : *recorded)
    if (std::find(entry_names.begin(), entry_names.end(), name) == entry_names.end())
      return tl::unexpected("lacks \"" + name + "\", which its " + record_name + " names");
  // The record file is exempt because a record cannot list itself.
  for (const std::string& name : entry_names)
    if (name != record_name &&
        std::find(recorded->begin(), recorded->end(), name) == recorded->end())
      return tl::unexpected("holds \"" + name + "\", which its " + record_name +
                            " doesn't name, so it is not replaced");
  return {};
}

std::string update_folder_prefix(std::string_view application_folder_name) {
  return "." + std::string(application_folder_name) + ".update-";
}

bool is_update_leftover(std::string_view application_folder_name, std::string_view sibling_name) {
  const std::string prefix = update_folder_prefix(application_folder_name);
  // The name must be longer than the prefix: for "app", ".app.update-x1" is a leftover but
  // ".app.update-" is not.
  return sibling_name.size() > prefix.size() && sibling_name.starts_with(prefix);
}

}  // namespace kestrow
