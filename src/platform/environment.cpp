/*
 * Gathers facts about the running Linux process and its machine from environment variables, the
 * user database, /proc and /dev/dri. A lookup that finds nothing gives an empty optional, an unset
 * field or false.
 */
#include "platform/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kestrow::platform {

std::optional<std::string> environment_value(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  // A variable that is set but empty gives an empty string, not nullopt.
  return std::string(value);
}

HomeSources home_sources() {
  HomeSources sources;
  sources.xdg_data_home = environment_value("XDG_DATA_HOME");
  sources.home = environment_value("HOME");
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // An unknown user gives 0 with `found` null, so both are tested. The entry's strings lie in
  // `buffer`, hence the copy.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    sources.user_database_home = std::string(found->pw_dir);
  return sources;
}

std::optional<std::filesystem::path> running_executable() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || path.empty()) return std::nullopt;
  return path;
}

bool has_gpu_render_node() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
    if (entry.path().filename().string().starts_with("renderD")) return true;
  return false;
}

}  // namespace kestrow::platform
