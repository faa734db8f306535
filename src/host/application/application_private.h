#pragma once

// The parts of the Application, shared by the files that carry out its
// concerns and included by no other file:
//
//   application.cpp          start (single instance, activation, links),
//                            the event loop and quitting
//   application_restart.cpp  starting the program afresh in this process
//   web_context.cpp          what every page shares: the web context with its
//                            data and caches, the bridge's page script, the
//                            program's schemes and each web view's settings
//   window_registry.cpp      building windows, finding them by label, and
//                            remembering their state

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/application/activation_token.h"
#include "host/application/application.h"
#include "host/window/web_window.h"
#include "host/window/window_state_store.h"
#include "platform/gobject_ptr.h"
#include "platform/signal_connection.h"

namespace kestrow::host {

struct ApplicationPrivate {
  // Borrowed: the application these parts make up, which owns them; set
  // once it is built.
  Application* application = nullptr;

  // Owned, released with the application.
  std::string application_id;
  std::optional<std::filesystem::path> executable;
  ApplicationHooks hooks;
  // Before the GtkApplication, which borrows them: they outlive it.
  ActivationTokens activation_tokens;
  platform::GObjectPtr<GtkApplication> gtk_application;
  // Known once the data directory is.
  platform::GObjectPtr<WebKitWebContext> web_context;
  platform::GObjectPtr<WebKitUserContentManager> content_manager;
  std::optional<WindowStateStore> window_states;
  // The windows by label. A window leaves when GTK destroys it.
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows;

  bool accelerated = true;
  bool set_up = false;
  int exit_status = 0;

  // Owned, and last so that they are disconnected first.
  std::vector<platform::SignalConnection> connections;
};

// web_context.cpp: makes the web context and the pages' scripts in the data
// directory, and serves the program's schemes on it.
void make_web_context(ApplicationPrivate& self, const std::filesystem::path& data_directory);
// A web view for a new window, floating; with an opener, the opener's
// related view (same web process, same settings).
WebKitWebView* make_web_view(const ApplicationPrivate& self, const WebWindow* opener);

// window_registry.cpp: takes in every remembered window's state and writes
// the window-state file.
void save_window_states(ApplicationPrivate& self);

}  // namespace kestrow::host
