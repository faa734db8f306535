#pragma once

// Downloads as the engine runs them. The program decides where each one goes;
// the engine writes it to a hidden partial file of the program's own beside
// that path, so a download that breaks off leaves nothing under a real name,
// and the whole file is then moved into place by a rename that never replaces.
// All of it happens on the main thread.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tl/expected.hpp>

namespace kestrow::host {

class Application;

struct DownloadHandlers {
  // The engine asks where the download of `address` goes, suggesting
  // `suggested_name` (as the server or the page named it). The answer is the
  // path of the finished file, or nothing to cancel the download.
  std::function<std::optional<std::filesystem::path>(const std::string& address,
                                                     const std::string& suggested_name)>
      destination;
  // A download that was given `destination` ended: `written` is the partial
  // file holding all of it, for the handler to move into place, or nothing
  // when it failed or was cancelled (its partial file is gone then).
  std::function<void(const std::string& address, const std::filesystem::path& destination,
                     const std::optional<std::filesystem::path>& written)>
      finished;
};

// Every download of the application's web views goes through `handlers` from
// now on. Called once, after the web context exists.
void handle_downloads(Application& app, DownloadHandlers handlers);

// The user's Downloads folder: the desktop's download directory (user-dirs.dirs,
// so a localised name counts), else "Downloads" in the home folder; created
// when missing. Nothing when there is no such folder and none can be made.
std::optional<std::filesystem::path> downloads_folder();

// Whether anything (a file, a folder, a link, ...) is at `path`; an entry that
// cannot be examined counts as absent.
bool entry_exists(const std::filesystem::path& path);

enum class Placement { moved, name_taken };

// Renames `from` to `to` unless something is at `to` already, in one step, so
// a file that appeared there in the meantime is never replaced.
tl::expected<Placement, std::string> move_without_replacing(const std::filesystem::path& from,
                                                            const std::filesystem::path& to);

// Adds a file to the desktop's recent files, which file managers and file
// choosers show.
void add_to_recent_files(const std::filesystem::path& file);

}  // namespace kestrow::host
