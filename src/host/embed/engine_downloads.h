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

#include "web/download_allowance.h"

namespace kestrow::host {

class Application;

struct DownloadHandlers {
  // A page started the download of `address`: after the person's action when
  // `user_gesture` (the engine's flag on the navigation that started it),
  // else by itself. `page` is what the page of that web view has started
  // since its last load, for the handler to keep. False cancels the download
  // before anything of it is written.
  std::function<bool(const std::string& address, bool user_gesture, DownloadAllowance& page)> admit;
  // The engine asks where the download of `address` goes, suggesting
  // `suggested_name` (as the server or the page named it). The answer is the
  // path of the finished file, or nothing to cancel the download.
  std::function<std::optional<std::filesystem::path>(const std::string& address,
                                                     const std::string& suggested_name)>
      destination;
  // A download that was given `destination` ended: `written` is the partial
  // file holding all of it, for the handler to move into place, or nothing
  // when it failed, was cancelled, or holds less than the response announced
  // (its partial file is gone then).
  std::function<void(const std::string& address, const std::filesystem::path& destination,
                     const std::optional<std::filesystem::path>& written)>
      finished;
};

// Every download of the application's web views goes through `handlers` from
// now on, the partial files they write recorded in `data_directory`. Called
// once, after the web context exists.
void handle_downloads(Application& app, DownloadHandlers handlers,
                      const std::filesystem::path& data_directory);

// The user's Downloads folder: the desktop's download directory (user-dirs.dirs,
// so a localised name counts), else "Downloads" in the home folder; created
// when missing. Nothing when there is no such folder and none can be made.
std::optional<std::filesystem::path> downloads_folder();

// Removes what a run that ended mid-download (killed, crashed, the machine
// switched off) left: the partial files the record in `data_directory`
// names and the engine's working files beside them, then the record. A file
// the program did not record is never touched, whatever its name.
void remove_unfinished_downloads(const std::filesystem::path& data_directory);

// Whether anything (a file, a folder, a link, ...) is at `path`; an entry that
// cannot be examined counts as absent.
bool entry_exists(const std::filesystem::path& path);

enum class Placement { moved, name_taken };

// Renames `from` to `to` unless something is at `to` already, in one step, so
// a file that appeared there in the meantime is never replaced. On a file
// system that has neither such a rename nor hard links (FAT, some network
// and FUSE ones), `from` is copied to a file that only this call can have
// made under that name, then removed.
tl::expected<Placement, std::string> move_without_replacing(const std::filesystem::path& from,
                                                            const std::filesystem::path& to);

// Adds a file to the desktop's recent files, which file managers and file
// choosers show.
void add_to_recent_files(const std::filesystem::path& file);

}  // namespace kestrow::host
