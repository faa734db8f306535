#include "update/application_folder.h"

#include <algorithm>

#include "app/configuration.h"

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
  if (folder.empty() || folder == folder.root_path()) return std::nullopt;
  return folder;
}

bool is_own_application_folder(std::span<const std::string> entry_names) {
  return std::all_of(entry_names.begin(), entry_names.end(), [](const std::string& name) {
    return std::find(std::begin(application_folder_entries), std::end(application_folder_entries),
                     name) != std::end(application_folder_entries);
  });
}

std::string update_folder_prefix(std::string_view application_folder_name) {
  return "." + std::string(application_folder_name) + ".update-";
}

bool is_update_leftover(std::string_view application_folder_name, std::string_view sibling_name) {
  const std::string prefix = update_folder_prefix(application_folder_name);
  return sibling_name.size() > prefix.size() && sibling_name.starts_with(prefix);
}

}  // namespace kestrow
