/*
 * Builds the application's data path from the first usable source, XDG data home before home
 * folder, and fails when none is left.
 */
#include "app/data_directory.h"

namespace kestrow {

tl::expected<std::filesystem::path, std::string> data_directory(const HomeSources& sources,
                                                                std::string_view application_id) {
  // A relative value counts as unset, so the result never depends on the working directory through
  // this branch.
  if (sources.xdg_data_home && !sources.xdg_data_home->empty() &&
      std::filesystem::path(*sources.xdg_data_home).is_absolute())
    return std::filesystem::path(*sources.xdg_data_home) / application_id;

  std::optional<std::string> home = sources.home;
  if (!home || home->empty()) home = sources.user_database_home;
  if (!home || home->empty()) return tl::unexpected(std::string("no home folder could be found"));
  return std::filesystem::path(*home) / ".local" / "share" / application_id;
}

}  // namespace kestrow
