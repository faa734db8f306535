#pragma once

// A window of the program: a GtkApplicationWindow holding one WebKitWebView,
// known by its label. It connects its own window and web view signals and
// hands what they report to its handlers. Plain C++ on the outside, so the
// program's logic never sees GTK or WebKit.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/certificate_trust.h"
#include "web/navigation_policy.h"
#include "web/page_listeners.h"
#include "window/theme.h"
#include "window/window_state.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace kestrow::host {

using Rgba = kestrow::Rgba;

enum class LoadPhase { started, finished };

using NavigationStage = kestrow::NavigationStage;

enum class WindowEvent {
  resized,
  close_requested,
  focus_gained,
  // The window was shown, hidden, minimised or brought back from minimised:
  // is_visible() may have changed.
  visibility_changed,
};

// The editing commands the page's own fields carry out.
enum class EditingCommand { undo, redo, cut, copy, paste, select_all };

// Why the engine's process behind a page ended.
enum class PageProcessEnd {
  crashed,
  // The engine ended it for using more memory than it allows.
  out_of_memory,
  // The program ended it (restart_page), here or in a window whose page shares
  // the process.
  ended_by_program,
};

// The engine's sign-in prompt for a server that asks for a password (HTTP
// Basic or Digest): shown in the window, or taken back by the engine (the
// load failed). The person's own answer, a password or Cancel, is told by
// the load that follows: the page, or the server's refusal (status 401).
enum class SignInEvent { asked, withdrawn };

class WebWindow;
struct WebWindowPrivate;

// What a content window does with its web view's requests. An empty slot
// keeps the engine's own behaviour, but for navigation: a window without a
// navigation handler refuses every navigation and every new window.
struct WebWindowHandlers {
  // Before the web view (or a frame in it) moves: true lets it go on.
  std::function<bool(const NavigationRequest& request)> navigation;
  // The page's document title changed.
  std::function<void(WebWindow& window, const std::string& title)> document_title;
  // The page-load phases of the window's own web view.
  std::function<void(WebWindow& window, LoadPhase phase)> page_load;
  // The page asks for a new window showing the request's address (a script,
  // a link that targets a new window, a link opened with Ctrl, Shift or the
  // middle button). The answer is the window built for it, not yet shown, or
  // nothing when no window opens.
  std::function<WebWindow*(WebWindow& opener, const NavigationRequest& request)> new_window;
  // The process behind the page ended; the window shows nothing of it any
  // more until it loads a page again.
  std::function<void(WebWindow& window, PageProcessEnd end)> page_process_ended;
  // The engine refused the certificate of a page the window's main frame
  // was loading. True when the program dealt with it; false, or an empty
  // slot, makes it a failed load like any other.
  std::function<bool(WebWindow& window, const CertificateFailure& failure)> certificate_refused;
  // The engine asks the person for a password in the window with its own
  // prompt, or took the prompt back. The prompt shows whatever this does.
  std::function<void(WebWindow& window, SignInEvent event)> sign_in;
  // The page stopped answering input (false) or answers again (true).
  std::function<void(WebWindow& window, bool responsive)> responsiveness_changed;
};

// What the application hears of every window it builds.
struct WindowEvents {
  // A window event. For close_requested, true keeps the window (the close is
  // cancelled) and false lets it be destroyed.
  std::function<bool(WebWindow& window, WindowEvent event)> window_event;
  // The window is being destroyed; the WebWindow goes with it right after.
  std::function<void(WebWindow& window)> destroyed;
};

struct WebWindowOptions {
  std::string label;
  std::string title;
  std::string uri;
  int width = 800;
  int height = 600;
  std::optional<std::pair<int, int>> minimum_size;
  bool resizable = true;
  // Whether the window's size and place are kept between runs.
  bool remembered = true;
  // A small dialog-like window, centred on the screen, that the window
  // manager offers no minimise or maximise for.
  bool dialog = false;
  // Whether the application's menu bar shows in the window (desktops with a
  // menu of their own show it there instead).
  bool menu_bar = false;
};

class WebWindow {
 public:
  // Takes a reference to both and connects their signals to `handlers`.
  WebWindow(std::string label, bool remembered, GtkWindow* window, WebKitWebView* web_view,
            WebWindowHandlers handlers, WindowEvents events);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const;
  bool remembered() const;

  void show();
  void hide();
  void unminimize();
  // Presents the window; with the activation token the desktop handed over
  // for the user's request, the compositor raises and focuses it.
  void focus(const std::optional<std::string>& activation_token = std::nullopt);
  // Mapped and not minimised: what a user would call a visible window.
  bool is_visible() const;
  bool is_fullscreen() const;
  bool is_mapped() const;

  void set_title(const std::string& title);
  // Asks the window to close, as its close button does.
  void close();
  // Starts moving the window with the pointer, as a drag of its title bar does.
  void start_dragging();
  void toggle_maximize();
  void toggle_fullscreen();
  void minimize();
  // Whether the window has the keyboard focus of the desktop.
  bool is_focused() const;
  void load_uri(const std::string& uri);
  void edit(EditingCommand command);
  // The address of the page the window shows or loads; empty before any.
  std::string uri() const;
  // The HTTP status of the main frame's response, once the page committed;
  // 0 when there is none (a local page, nothing loaded).
  unsigned response_status() const;
  void reload();
  // Ends the page's process, even when it does not answer, and loads the
  // page again in a new one.
  void restart_page();
  // Whether the page answers input, as far as the engine knows.
  bool is_responsive() const;
  // Runs `script` in the page's main frame; its result and errors are dropped.
  void evaluate_script(const std::string& script);
  // Hands `done` the origin of the document the window shows (its
  // serialisation), as the engine knows it whatever the page's scripts
  // changed, or nothing when it cannot be read. `done` runs later, on the
  // main thread, and only while the window exists.
  void read_document_origin(
      std::function<void(WebWindow& window, std::optional<std::string> origin)> done);
  void set_zoom(double zoom);
  // Sets the colour behind the page on the window and, only when that worked,
  // on the web view, so nothing flashes before the page paints.
  bool set_background(Rgba colour);
  void set_swipe_gestures(bool on);
  // Whether the window's theme is dark (its background is closer to black).
  bool theme_is_dark() const;

  WindowState capture_state() const;
  // Whether the desktop tells where the window is (X11) or keeps it to
  // itself (Wayland, where the program can neither read nor set a position).
  bool position_known() const;
  void apply_state(const WindowState& state);

  // The listeners the current page registered through the bridge.
  PageListeners& listeners();
  // Hands `event` with the JSON value `payload_json` to the current page's
  // handlers for it; a page that does not listen gets nothing.
  void deliver_event(std::string_view event, std::string_view payload_json);

  WebKitWebView* web_view() const;
  GtkWindow* gtk_window() const;

 private:
  // Its parts, one file per concern around them (web_window_private.h).
  std::unique_ptr<WebWindowPrivate> self_;
};

}  // namespace kestrow::host
