#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <tl/expected.hpp>

namespace kestrow {

// Where the program keeps its files: $XDG_DATA_HOME when it is set and
// absolute, else $HOME/.local/share (HOME when set and not empty, else the
// home folder of the user database), joined with the application id.
struct HomeSources {
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
  std::optional<std::string> user_database_home;
};

tl::expected<std::filesystem::path, std::string> data_directory(const HomeSources& sources,
                                                                std::string_view application_id);

// The user's home folder: HOME when set and not empty, else the one of the
// user database; nothing when neither names one.
std::optional<std::filesystem::path> home_folder(const HomeSources& sources);

}  // namespace kestrow
