/*
 * Works out the folder from its two arguments alone, without checking that it exists.
 */
#include "menu/autostart_folder.h"

namespace kestrow {

std::optional<std::filesystem::path> autostart_folder(
    const std::optional<std::string>& xdg_config_home,
    const std::optional<std::filesystem::path>& home) {
  // An empty value is not absolute, so it falls through to home.
  if (xdg_config_home && std::filesystem::path(*xdg_config_home).is_absolute())
    return std::filesystem::path(*xdg_config_home) / "autostart";
  if (!home) return std::nullopt;
  return *home / ".config" / "autostart";
}

}  // namespace kestrow
