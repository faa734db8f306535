#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrow {

// The folder whose entries the desktop starts at login (XDG autostart):
// $XDG_CONFIG_HOME/autostart when that is set and absolute, else
// .config/autostart in the home folder; nothing without either. A relative
// XDG_CONFIG_HOME is ignored, as the XDG base directory rules say.
std::optional<std::filesystem::path> autostart_folder(
    const std::optional<std::string>& xdg_config_home,
    const std::optional<std::filesystem::path>& home);

}  // namespace kestrow
