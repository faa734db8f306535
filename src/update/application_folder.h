#pragma once

// The installed program's folder (the "application folder": the folder above
// bin/ that holds the executable), which an update replaces whole, and the
// folders an update works in beside it.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrow {

// The entries an install of the program makes in its folder.
inline constexpr std::string_view application_folder_entries[] = {"bin", "share"};

// The program's path inside its folder: bin/<package name>.
std::string executable_in_folder();

// The folder the program runs from, when `executable` (resolved when the
// program started) is <folder>/bin/<package name>.
std::optional<std::filesystem::path> application_folder_of(const std::filesystem::path& executable);

// Whether a folder with these entries is one an install of the program made,
// which an update may replace whole: a program installed straight into a
// shared prefix (~/.local, /usr/local) has its bin/ among other programs',
// and replacing that folder would take theirs with it.
bool is_own_application_folder(std::span<const std::string> entry_names);

// Updates unpack into a folder named with this prefix and a random end,
// beside the application folder (so on the same file system), which holds
// the old folder once the two are swapped. A folder of that name left
// beside it is what an interrupted update left behind.
std::string update_folder_prefix(std::string_view application_folder_name);
bool is_update_leftover(std::string_view application_folder_name, std::string_view sibling_name);

}  // namespace kestrow
