/*
 * Works out the data folder from values the caller has gathered, without creating anything on
 * disk.
 */
#include "config/data_directory.h"

namespace kestrow {

tl::expected<std::filesystem::path, std::string> data_directory(const HomeSources& sources,
                                                                std::string_view application_id) {
  // A relative value such as "data" is skipped, not reported as an error, and the home folder
  // decides.
  if (sources.xdg_data_home && !sources.xdg_data_home->empty() &&
      std::filesystem::path(*sources.xdg_data_home).is_absolute())
    return std::filesystem::path(*sources.xdg_data_home) / application_id;

  std::optional<std::filesystem::path> home = home_folder(sources);
  if (!home) return tl::unexpected(std::string("no home folder could be found"));
  return *home / ".local" / "share" / application_id;
}

std::optional<std::filesystem::path> home_folder(const HomeSources& sources) {
  std::optional<std::string> home = sources.home;
  // An empty HOME counts as unset, so the user database gets its turn.
  if (!home || home->empty()) home = sources.user_database_home;
  if (!home || home->empty()) return std::nullopt;
  return std::filesystem::path(*home);
}

}  // namespace kestrow
