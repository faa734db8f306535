#pragma once

// The installed program's folder (the "application folder": the folder above
// bin/ that holds the executable), which an update replaces whole, and the
// folders an update works in beside it.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace kestrow {

// The file in the application folder that names every other entry of the
// folder, one per line. Every install made for updating writes it (the
// release package carries it); an install into a shared prefix such as
// ~/.local or /usr/local (cmake --install) writes none, so the updater never
// takes such a prefix for a folder of the program's own.
inline constexpr std::string_view folder_record_name = "kestrow-desktop.contents";

// The program's path inside its folder: bin/<package name>.
std::string executable_in_folder();

// The folder the program runs from, when `executable` (resolved when the
// program started) is <folder>/bin/<package name>.
std::optional<std::filesystem::path> application_folder_of(const std::filesystem::path& executable);

// The entries a record names: one plain name a line, with empty lines and
// lines starting with "#" skipped. Nothing when a line is not a plain entry
// name ("/", ".", "..", the record itself) or names an entry twice.
std::optional<std::vector<std::string>> read_folder_record(std::string_view record);

// Whether a folder with these entries, and this record (the text of its
// record file, when it has one), is one that an install of the program made
// and that an update may therefore replace whole: the record is there, and
// the folder holds exactly the entries it names and the record. Otherwise
// why not, as a sentence that follows the folder's path. A program installed
// straight into a shared prefix has its bin/ among other programs', and
// replacing that folder would take theirs with it.
tl::expected<void, std::string> check_own_application_folder(
    std::span<const std::string> entry_names, const std::optional<std::string>& record);

// Updates unpack into a folder named with this prefix and a random end,
// beside the application folder (so on the same file system), which holds
// the old folder once the two are swapped. A folder of that name left
// beside it is what an interrupted update left behind.
std::string update_folder_prefix(std::string_view application_folder_name);
bool is_update_leftover(std::string_view application_folder_name, std::string_view sibling_name);

}  // namespace kestrow
