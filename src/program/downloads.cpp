/*
 * Reserves a name when a download starts and moves the engine's written file to it when the
 * download ends. The pending list in the shared state, keyed by address and guarded by
 * downloads_lock, links the two steps: the destination callback adds an entry, and the finished
 * callback removes it whether or not a file was written. Admission works apart from that list, on
 * an allowance kept for the page.
 */
#include "program/downloads.h"

#include <mutex>

#include "host/embed/engine_downloads.h"
#include "platform/standard_error.h"
#include "program/desktop.h"
#include "web/download_allowance.h"
#include "web/download_name.h"

namespace kestrow {

namespace {

std::optional<std::filesystem::path> download_destination(Desktop& desktop,
                                                          const std::string& address,
                                                          const std::string& suggested_name) {
  // Without a folder to put it in, the download does not happen at all.
  std::optional<std::filesystem::path> folder = host::downloads_folder();
  if (!folder) return std::nullopt;
  Shell& state = shell(desktop);
  // Choosing and recording happen under one lock; otherwise two downloads starting together could
  // both pick the same name before either was on the pending list.
  std::lock_guard lock(state.downloads_lock);
  std::filesystem::path destination =
      choose_download_path(suggested_name, *folder, state.downloads, host::entry_exists);
  state.downloads.emplace(address, destination);
  return destination;
}

void forget_download(PendingDownloads& downloads, const std::string& address,
                     const std::filesystem::path& destination) {
  // One address can have several downloads pending, so the destination tells them apart: of two
  // entries under one address, only the matching one goes.
  auto [first, last] = downloads.equal_range(address);
  for (auto download = first; download != last; ++download) {
    if (download->second == destination) {
      downloads.erase(download);
      return;
    }
  }
}

void download_finished(Desktop& desktop, const std::string& address,
                       const std::filesystem::path& destination,
                       const std::optional<std::filesystem::path>& written) {
  Shell& state = shell(desktop);
  std::lock_guard lock(state.downloads_lock);
  forget_download(state.downloads, address, destination);
  // With no written file there is nothing to place, but the reservation above had to go first.
  if (!written) return;
  std::filesystem::path target = destination;
  for (;;) {
    auto placed = host::move_without_replacing(*written, target);
    if (!placed) {
      platform::tell(
          {"couldn't put a finished download in place as ", target.string(), ": ", placed.error()});
      return;
    }
    if (*placed == host::Placement::moved) break;
    // A file took the name while the engine was writing: the next free one.
    std::filesystem::path next = choose_download_path(
        target.filename().string(), target.parent_path(), state.downloads, host::entry_exists);
    // Being offered the name that was just taken would repeat the same move without end, so the
    // loop gives up here.
    if (next == target) {
      platform::tell({"couldn't put a finished download in place as ", target.string()});
      return;
    }
    target = std::move(next);
  }
  host::add_to_recent_files(target);
}

bool admit(const std::string& address, bool user_gesture, DownloadAllowance& page) {
  DownloadAdmission admission = admit_download(page, user_gesture);
  // Stored on refusal too, so the page's next request is judged from the updated allowance.
  page = admission.after;
  if (!admission.allowed) platform::tell(refused_download_line(address));
  return admission.allowed;
}

}  // namespace

void install_download_handler(Desktop& desktop) {
  // Nothing is downloading yet: a partial file the record names is a killed
  // run's, and would never be finished.
  host::remove_unfinished_downloads(desktop.data_directory);
  host::handle_downloads(
      *desktop.app,
      {
          .admit = admit,
          .destination =
              [&desktop](const std::string& address, const std::string& suggested_name) {
                return download_destination(desktop, address, suggested_name);
              },
          .finished =
              [&desktop](const std::string& address, const std::filesystem::path& destination,
                         const std::optional<std::filesystem::path>& written) {
                download_finished(desktop, address, destination, written);
              },
      },
      desktop.data_directory);
}

}  // namespace kestrow
