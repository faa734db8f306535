#pragma once

// The program's GtkApplication: single instance on the session bus, its
// start and end, the web context, and the registry of windows by label.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <utility>
#include <vector>

#include "host/activation_token.h"
#include "host/command_bridge.h"
#include "host/gobject_ptr.h"
#include "host/signal_connection.h"
#include "host/web_window.h"
#include "host/window_state_store.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace kestrow::host {

class Application;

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
  void draw_without_acceleration() { accelerated_ = false; }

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
  const std::optional<std::string>& activation_token() const {
    return activation_tokens_.of_activation;
  }
  // The token this program was launched with, once: for its first window.
  std::optional<std::string> take_launch_token() {
    return std::exchange(activation_tokens_.of_launch, std::nullopt);
  }

  const std::string& application_id() const { return application_id_; }
  // The program's own executable, resolved when the program started (a later
  // update replaces the file, not this path).
  const std::optional<std::filesystem::path>& executable() const { return executable_; }
  GtkApplication* gtk_application() const { return gtk_application_.get(); }
  // Known once the data directory is: every web view of the program uses it.
  WebKitWebContext* web_context() const { return web_context_.get(); }
  // Kept alive as long as the application.
  void keep(SignalConnection connection) { connections_.push_back(std::move(connection)); }

 private:
  Application(std::string application_id, ApplicationHooks hooks);
  void on_activate(std::vector<std::string> uris);
  void save_window_states();
  void on_window_destroyed(WebWindow& window);

  std::string application_id_;
  std::optional<std::filesystem::path> executable_;
  ApplicationHooks hooks_;
  ActivationTokens activation_tokens_;
  GObjectPtr<GtkApplication> gtk_application_;
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  std::optional<WindowStateStore> window_states_;
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;
  std::vector<SignalConnection> connections_;
  bool accelerated_ = true;
  bool set_up_ = false;
  int exit_status_ = 0;
};

}  // namespace kestrow::host
