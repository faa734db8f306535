#pragma once

// The program's GtkApplication: single instance on the session bus, its
// start, restart and end, the web context every page shares, and the
// registry of windows by label.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "host/embed/command_bridge.h"
#include "host/window/web_window.h"
#include "platform/signal_connection.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _WebKitWebContext WebKitWebContext;

namespace kestrow::host {

class Application;
struct ApplicationPrivate;

struct ApplicationHooks {
  // Once, when the primary instance is first activated, with the links the
  // program was launched with. An error ends the program.
  std::function<tl::expected<void, std::string>(Application&, std::vector<std::string> launch_uris)>
      setup;
  // A later activation: the program was launched again while it runs.
  std::function<void(Application&)> reopen;
  // Links handed to the running program (a later launch with links).
  std::function<void(Application&, std::vector<std::string> uris)> open;
  // A window reported an event. For close_requested, true keeps the window
  // (the close is cancelled) and false lets it be destroyed.
  std::function<bool(Application&, WebWindow&, WindowEvent)> window_event;
  // A page called a command through the bridge.
  CommandHandler command;
};

class Application {
 public:
  // Fails when there is no display to open windows on.
  static tl::expected<std::unique_ptr<Application>, std::string> build(std::string application_id,
                                                                       ApplicationHooks hooks);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the event loop until the program quits; returns the exit status.
  int run(int argc, char** argv);
  // Saves every window's state, then ends the event loop.
  void quit();
  // Starts the program afresh in this process: saves every window's state,
  // hands the session-bus name over, and replaces the process with a new
  // start of the executable the program was started from, with no links.
  // Returns only when that cannot happen, with the reason; the program then
  // runs on as it was, its bus name taken back.
  tl::expected<void, std::string> restart();

  // Where window state and web data live; called once by setup, before the
  // first window is built.
  void use_data_directory(const std::filesystem::path& data_directory);

  // Called by setup before the first window: web views then draw without the
  // engine's accelerated compositing.
  void draw_without_acceleration();

  // Asks the engine to give back the memory its pages can do without, and
  // nothing a page shows or holds: the decoded resources of its memory cache
  // and the pages kept for going back. The pages themselves, their documents,
  // scripts, typed text and scroll positions stay as they are. Returns at
  // once; the engine does it in its own processes.
  void release_spare_page_memory();

  // Builds a window; with an opener, its web view is the opener's related
  // view (same web process, same settings), so the page keeps its opener.
  tl::expected<WebWindow*, std::string> build_web_window(const WebWindowOptions& options,
                                                         WebWindowHandlers handlers,
                                                         const WebWindow* opener = nullptr);
  WebWindow* window(std::string_view label) const;
  bool has_visible_window() const;
  // The window that has the keyboard focus, if one of the program's has.
  WebWindow* focused_window() const;
  std::vector<WebWindow*> windows() const;

  // The activation token of the launch, link or action being handled now,
  // if the desktop handed one over.
  const std::optional<std::string>& activation_token() const;
  // The token this program was launched with, once: for its first window.
  std::optional<std::string> take_launch_token();

  const std::string& application_id() const;
  // The program's own executable, resolved when the program started (a later
  // update replaces the file, not this path).
  const std::optional<std::filesystem::path>& executable() const;
  GtkApplication* gtk_application() const;
  // Known once the data directory is: every web view of the program uses it.
  WebKitWebContext* web_context() const;
  // Kept alive as long as the application.
  void keep(platform::SignalConnection connection);

 private:
  explicit Application(std::unique_ptr<ApplicationPrivate> self);

  // Its parts, one file per concern around them (application_private.h).
  std::unique_ptr<ApplicationPrivate> self_;
};

}  // namespace kestrow::host
