#include "host/embed/engine_downloads.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

#include "files/atomic_file.h"
#include "files/file_descriptor.h"
#include "host/application/application.h"
#include "platform/c_boundary.h"
#include "platform/environment.h"
#include "platform/gobject_ptr.h"
#include "platform/signal_connection.h"
#include "platform/standard_error.h"
#include "web/download_length.h"
#include "web/download_name.h"

namespace kestrow::host {

namespace {

// The folder in the home folder that holds downloads when the desktop names
// none.
constexpr const char* home_downloads_folder = "Downloads";

// How many of a page's latest navigations are kept to find the one a
// download came from: a download starts right after its navigation.
constexpr std::size_t remembered_navigations = 32;

// What a web view's page did that its downloads are judged by, from its last
// load: its latest navigations (address, and whether the person's action
// started it), newest last, and the downloads it started without one. Kept on
// the web view (as object data) and by its load-changed handler.
struct PageDownloads {
  std::deque<std::pair<std::string, bool>> navigations;
  DownloadAllowance allowance;
};

constexpr const char* page_downloads_key = "kestrow-page-downloads";

using SharedPageDownloads = std::shared_ptr<PageDownloads>;

PageDownloads& page_downloads(WebKitWebView* view) {
  if (auto* kept =
          static_cast<SharedPageDownloads*>(g_object_get_data(G_OBJECT(view), page_downloads_key)))
    return **kept;
  auto page = std::make_shared<PageDownloads>();
  // A new page load starts a new allowance; the navigations that led to it
  // stay, as a download may follow one whose page never committed.
  platform::connect<void(WebKitWebView*, WebKitLoadEvent)>(
      view, "load-changed",
      [page](WebKitWebView*, WebKitLoadEvent event) {
        if (event == WEBKIT_LOAD_COMMITTED) page->allowance = {};
      })
      .detach();
  g_object_set_data_full(G_OBJECT(view), page_downloads_key, new SharedPageDownloads(page),
                         [](gpointer data) { delete static_cast<SharedPageDownloads*>(data); });
  return *page;
}

void note_navigation(WebKitWebView* view, WebKitNavigationAction* action) {
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri) return;
  PageDownloads& page = page_downloads(view);
  page.navigations.emplace_back(uri, webkit_navigation_action_is_user_gesture(action) != FALSE);
  if (page.navigations.size() > remembered_navigations) page.navigations.pop_front();
}

// Every policy decision of every web view, before any handler of the
// program's answers it (a handler that takes the decision ends the signal's
// emission): the navigations a download may come from. Only looks; the
// decision stays the handlers'.
gboolean on_policy_decision(GSignalInvocationHint*, guint count, const GValue* values,
                            gpointer) noexcept {
  // A navigation not noted counts as one without a click: only a later
  // download of it is held to the allowance.
  platform::guarded("a navigation could not be noted for downloads", [&] {
    if (count < 3) return;
    auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&values[0]));
    auto* decision = static_cast<WebKitPolicyDecision*>(g_value_get_object(&values[1]));
    const auto type = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&values[2]));
    if (view && decision &&
        (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
         type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION))
      note_navigation(view, webkit_navigation_policy_decision_get_navigation_action(
                                WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  });
  return TRUE;  // stay installed
}

// Whether the download of `address` in `view` came from a navigation that
// followed the person's action. One the program never saw did not.
bool started_by_gesture(PageDownloads& page, const std::string& address) {
  for (auto navigation = page.navigations.rbegin(); navigation != page.navigations.rend();
       ++navigation)
    if (navigation->first == address) return navigation->second;
  return false;
}

// The partial files the engine is writing, as the record in the data folder
// names them. Kept by the closures of every download's signals.
struct UnfinishedDownloads {
  std::filesystem::path record_folder;
  std::set<std::filesystem::path> partials;

  void write() const {
    auto written = replace_file(record_folder, unfinished_downloads_record_name,
                                unfinished_downloads_record(partials));
    if (!written)
      platform::tell({"couldn't write the record of unfinished downloads: ", written.error()});
  }
};

// One download, from the engine's question to its end. Owned by the closures
// of the download's signals, so it lives as long as the download.
struct DownloadInProgress {
  std::string address;
  std::filesystem::path destination;  // empty until the program chose one
  std::filesystem::path partial;      // what the engine writes
  bool failed = false;
};

std::optional<std::string> response_header(WebKitDownload* download, const char* name) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (!response) return std::nullopt;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (!headers) return std::nullopt;
  const char* value = soup_message_headers_get_list(headers, name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// Whether the partial file holds all the response announced. The engine
// calls a download finished when its server closed the connection cleanly
// before the end.
bool holds_whole_response(WebKitDownload* download, const std::filesystem::path& partial) {
  struct stat status {};
  if (::lstat(partial.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  std::optional<std::string> length = response_header(download, "Content-Length");
  std::optional<std::string> coding = response_header(download, "Content-Encoding");
  return download_is_whole({length ? std::optional<std::string_view>(*length) : std::nullopt,
                            coding ? std::optional<std::string_view>(*coding) : std::nullopt},
                           static_cast<std::uint64_t>(status.st_size));
}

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
                           DownloadInProgress& state, const DownloadHandlers& handlers,
                           UnfinishedDownloads& unfinished) {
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
  // Recorded before the engine writes a byte: a run killed from now on
  // leaves the next one the name of a file that is the program's own.
  unfinished.partials.insert(state.partial);
  unfinished.write();
  // Setting the destination answers the engine at once, so the engine's
  // refusal to overwrite must be set first. It matters little for a fresh
  // partial name, but an engine that finds its destination taken fails the
  // download and deletes the file that was there.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, state.partial.c_str());
}

void hand_over(WebKitDownload* download, DownloadInProgress& state,
               const DownloadHandlers& handlers, const std::filesystem::path& destination) {
  if (state.failed || !holds_whole_response(download, state.partial)) {
    // Only the program's own partial file goes; nothing was ever written
    // under the final name.
    std::error_code ignored;
    std::filesystem::remove(state.partial, ignored);
    handlers.finished(state.address, destination, std::nullopt);
    return;
  }
  handlers.finished(state.address, destination, state.partial);
}

void on_finished(WebKitDownload* download, DownloadInProgress& state,
                 const DownloadHandlers& handlers, UnfinishedDownloads& unfinished) {
  // A download cancelled before it had a destination has nothing to put away.
  if (state.destination.empty()) return;
  std::filesystem::path destination = std::exchange(state.destination, {});
  hand_over(download, state, handlers, destination);
  // A partial file that could not be put in place stays recorded, for the
  // next start to remove.
  if (entry_exists(state.partial)) return;
  unfinished.partials.erase(state.partial);
  unfinished.write();
}

// Whether the page that started `download` may: a download no web view
// started is no page's, and nobody asked for it.
bool admit(WebKitDownload* download, const DownloadHandlers& handlers) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (!view || !uri) return false;
  PageDownloads& page = page_downloads(view);
  return handlers.admit(uri, started_by_gesture(page, uri), page.allowance);
}

void follow(WebKitDownload* download, const std::shared_ptr<const DownloadHandlers>& handlers,
            const std::shared_ptr<UnfinishedDownloads>& unfinished) {
  if (!admit(download, *handlers)) {
    webkit_download_cancel(download);
    return;
  }
  auto state = std::make_shared<DownloadInProgress>();
  // A handler that fails cancels the download: left to itself, the engine
  // would save it under the server's name, over any file of that name.
  auto cancel = [](WebKitDownload* failed_download, gchar*) noexcept -> gboolean {
    webkit_download_cancel(failed_download);
    return TRUE;
  };
  platform::connect<gboolean(WebKitDownload*, gchar*)>(
      download, "decide-destination",
      [state, handlers, unfinished](WebKitDownload* asked, gchar* suggested_name) -> gboolean {
        on_decide_destination(asked, suggested_name, *state, *handlers, *unfinished);
        return TRUE;
      },
      cancel)
      .detach();
  platform::connect<void(WebKitDownload*, GError*)>(
      download, "failed", [state](WebKitDownload*, GError*) { state->failed = true; })
      .detach();
  // The engine reports a failure first, then the end of every download.
  platform::connect<void(WebKitDownload*)>(download, "finished",
                                           [state, handlers, unfinished](WebKitDownload* finished) {
                                             on_finished(finished, *state, *handlers, *unfinished);
                                           })
      .detach();
}

}  // namespace

void handle_downloads(Application& app, DownloadHandlers handlers,
                      const std::filesystem::path& data_directory) {
  // A hook sees every web view's decisions, the ones of web views made later
  // included, and sees them first. The web view's class is made here if no web view
  // was yet, so that its signal exists; it stays for the program's life.
  g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  g_signal_add_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0,
                             &on_policy_decision, nullptr, nullptr);
  auto shared = std::make_shared<const DownloadHandlers>(std::move(handlers));
  auto unfinished = std::make_shared<UnfinishedDownloads>(
      UnfinishedDownloads{.record_folder = data_directory, .partials = {}});
  app.keep(platform::connect<void(WebKitWebContext*, WebKitDownload*)>(
      app.web_context(), "download-started",
      [shared, unfinished](WebKitWebContext*, WebKitDownload* download) {
        try {
          follow(download, shared, unfinished);
        } catch (...) {
          // Left to itself, the engine would save it under the server's name.
          webkit_download_cancel(download);
          throw;
        }
      }));
}

namespace {

std::optional<std::filesystem::path> downloads_folder_path() {
  const gchar* desktop_folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (desktop_folder && g_path_is_absolute(desktop_folder)) return desktop_folder;
  if (std::optional<std::filesystem::path> home = home_folder(platform::home_sources()))
    return *home / home_downloads_folder;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> downloads_folder() {
  std::optional<std::filesystem::path> folder = downloads_folder_path();
  if (!folder) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(*folder, error);
  if (!std::filesystem::is_directory(*folder, error)) return std::nullopt;
  return folder;
}

void remove_unfinished_downloads(const std::filesystem::path& data_directory) {
  const std::filesystem::path record = data_directory / unfinished_downloads_record_name;
  std::optional<std::string> recorded = read_whole_file(record);
  if (!recorded) return;
  for (const std::filesystem::path& partial : recorded_unfinished_downloads(*recorded)) {
    for (const std::filesystem::path& file : {partial, engine_working_file(partial)}) {
      // Only files: a folder or a link that took the name is not the
      // engine's work.
      struct stat status {};
      if (::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(file.c_str());
    }
  }
  std::error_code ignored;
  std::filesystem::remove(record, ignored);
}

bool entry_exists(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

namespace {

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// The copy that stands in for a rename: the new name is made by this call
// (O_EXCL), so nothing that was there is ever written over, and a copy that
// fails leaves no part of itself under the name.
tl::expected<Placement, std::string> copy_without_replacing(const std::filesystem::path& from,
                                                            const std::filesystem::path& to) {
  FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (source.get() < 0) return tl::unexpected(std::system_category().message(errno));
  FileDescriptor target(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (target.get() < 0) {
    if (errno == EEXIST) return Placement::name_taken;
    return tl::unexpected(std::system_category().message(errno));
  }
  char buffer[1 << 16];
  for (;;) {
    ssize_t count = ::read(source.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count == 0) break;
    if (count < 0 || !write_all(target.get(), buffer, static_cast<std::size_t>(count))) {
      int error = errno;
      ::unlink(to.c_str());
      return tl::unexpected(std::system_category().message(error != 0 ? error : EIO));
    }
  }
  if (::fsync(target.get()) != 0 && errno != EINVAL) {
    int error = errno;
    ::unlink(to.c_str());
    return tl::unexpected(std::system_category().message(error));
  }
  ::unlink(from.c_str());
  return Placement::moved;
}

}  // namespace

tl::expected<Placement, std::string> move_without_replacing(const std::filesystem::path& from,
                                                            const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return Placement::moved;
  int error = errno;
  if (error == EEXIST) return Placement::name_taken;
  // Some file systems (network and FUSE ones) have no such rename; a new
  // link is refused just the same when the name is taken.
  if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
    return tl::unexpected(std::system_category().message(error));
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return Placement::moved;
  }
  error = errno;
  if (error == EEXIST) return Placement::name_taken;
  // Nor hard links (FAT, exFAT, some FUSE and network file systems).
  if (error == EPERM || error == EXDEV || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK)
    return copy_without_replacing(from, to);
  return tl::unexpected(std::system_category().message(error));
}

void add_to_recent_files(const std::filesystem::path& file) {
  platform::GUniquePtr<gchar> uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  if (uri) gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri.get());
}

}  // namespace kestrow::host
