#include "host/downloads.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

#include "host/application.h"
#include "host/environment.h"
#include "host/gobject_ptr.h"
#include "host/signal_connection.h"
#include "web/download_name.h"

namespace kestrow::host {

namespace {

// The folder in the home folder that holds downloads when the desktop names
// none.
constexpr const char* home_downloads_folder = "Downloads";

// One download, from the engine's question to its end. Owned by the closures
// of the download's signals, so it lives as long as the download.
struct DownloadInProgress {
  std::string address;
  std::filesystem::path destination;  // empty until the program chose one
  std::filesystem::path partial;      // what the engine writes
  bool failed = false;
};

// A name no other file in the folder has, for the engine to write to.
std::filesystem::path fresh_partial_path(const std::filesystem::path& destination) {
  for (;;) {
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08x", g_random_int());
    std::filesystem::path partial =
        destination.parent_path() / partial_download_name(destination.filename().string(), tag);
    if (!entry_exists(partial)) return partial;
  }
}

void on_decide_destination(WebKitDownload* download, const char* suggested_name,
                           DownloadInProgress& state, const DownloadHandlers& handlers) {
  const char* address = webkit_uri_request_get_uri(webkit_download_get_request(download));
  state.address = address ? address : "";
  std::optional<std::filesystem::path> destination =
      handlers.destination(state.address, suggested_name ? suggested_name : "");
  if (!destination) {
    webkit_download_cancel(download);
    return;
  }
  state.destination = *destination;
  state.partial = fresh_partial_path(*destination);
  // Setting the destination answers the engine at once, so the engine's
  // refusal to overwrite must be set first. It matters little for a fresh
  // partial name, but an engine that finds its destination taken fails the
  // download and deletes the file that was there.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, state.partial.c_str());
}

void on_finished(DownloadInProgress& state, const DownloadHandlers& handlers) {
  // A download cancelled before it had a destination has nothing to put away.
  if (state.destination.empty()) return;
  std::filesystem::path destination = std::exchange(state.destination, {});
  if (state.failed) {
    // Only the program's own partial file goes; nothing was ever written
    // under the final name.
    std::error_code ignored;
    std::filesystem::remove(state.partial, ignored);
    handlers.finished(state.address, destination, std::nullopt);
    return;
  }
  handlers.finished(state.address, destination, state.partial);
}

void follow(WebKitDownload* download, const std::shared_ptr<const DownloadHandlers>& handlers) {
  auto state = std::make_shared<DownloadInProgress>();
  // A handler that fails cancels the download: left to itself, the engine
  // would save it under the server's name, over any file of that name.
  auto cancel = [](WebKitDownload* failed_download, gchar*) noexcept -> gboolean {
    webkit_download_cancel(failed_download);
    return TRUE;
  };
  connect<gboolean(WebKitDownload*, gchar*)>(
      download, "decide-destination",
      [state, handlers](WebKitDownload* asked, gchar* suggested_name) -> gboolean {
        on_decide_destination(asked, suggested_name, *state, *handlers);
        return TRUE;
      },
      cancel)
      .detach();
  connect<void(WebKitDownload*, GError*)>(download, "failed", [state](WebKitDownload*, GError*) {
    state->failed = true;
  }).detach();
  // The engine reports a failure first, then the end of every download.
  connect<void(WebKitDownload*)>(download, "finished", [state, handlers](WebKitDownload*) {
    on_finished(*state, *handlers);
  }).detach();
}

}  // namespace

void handle_downloads(Application& app, DownloadHandlers handlers) {
  auto shared = std::make_shared<const DownloadHandlers>(std::move(handlers));
  app.keep(connect<void(WebKitWebContext*, WebKitDownload*)>(
      app.web_context(), "download-started",
      [shared](WebKitWebContext*, WebKitDownload* download) { follow(download, shared); }));
}

std::optional<std::filesystem::path> downloads_folder() {
  std::filesystem::path folder;
  const gchar* desktop_folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (desktop_folder && g_path_is_absolute(desktop_folder)) {
    folder = desktop_folder;
  } else if (std::optional<std::filesystem::path> home = home_folder(home_sources())) {
    folder = *home / home_downloads_folder;
  } else {
    return std::nullopt;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
  return folder;
}

bool entry_exists(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

tl::expected<Placement, std::string> move_without_replacing(const std::filesystem::path& from,
                                                            const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return Placement::moved;
  int error = errno;
  // Some file systems (network and FUSE ones) have no such rename; a new
  // link is refused just the same when the name is taken.
  if (error == EINVAL || error == ENOSYS) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return Placement::moved;
    }
    error = errno;
  }
  if (error == EEXIST) return Placement::name_taken;
  return tl::unexpected(std::system_category().message(error));
}

void add_to_recent_files(const std::filesystem::path& file) {
  GUniquePtr<gchar> uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  if (uri) gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri.get());
}

}  // namespace kestrow::host
