#pragma once

// The program as a whole: the host application and the shared state. Every
// hook and command reaches the rest of the program through this one record.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/application/application.h"
#include "host/desktop/colour_scheme.h"
#include "host/desktop/status_notifier_item.h"
#include "platform/network_watch.h"
#include "platform/standard_error.h"
#include "platform/timeout.h"
#include "platform/worker_threads.h"
#include "program/shell.h"
#include "web/grants.h"
#include "window/hidden_memory.h"

namespace kestrow {

struct Updates;

// The status icon and what it shows; touched on the main thread only.
struct StatusIcon {
  // Nothing before setup puts it up, or without a session bus.
  std::unique_ptr<host::StatusNotifierItem> item;
  std::uint32_t badge_count = 0;
  bool unread = false;
  // The notice that the program keeps running was given in this run.
  bool notice_given = false;
};

struct Desktop {
  std::unique_ptr<host::Application> app;
  std::filesystem::path data_directory;  // known once setup has run
  std::unique_ptr<Shell> shell;          // created by setup, before any window
  std::shared_ptr<Updates> updates;      // created by setup, before any window
  // Which pages may call which commands: the built-in grants, and the
  // server's, added by setup before the first window exists.
  std::vector<Grant> grants = built_in_grants();
  StatusIcon status_icon;
  // Follows the desktop's colour scheme; nothing without a settings portal.
  std::unique_ptr<host::ColourSchemePortal> colour_scheme;
  // Shows the unreachable page when the first load hasn't started in time.
  platform::Timeout first_load_watch;
  // Tries the server again when the network comes back or the machine wakes.
  platform::NetworkWatch network_watch;
  // The main window's spell out of sight, and the wait before the engine is
  // asked to give back memory (main_window.cpp).
  HiddenSpell main_hidden = HiddenSpell::seen;
  platform::Timeout main_hidden_wait;
  // Last, so that it goes first: every worker has ended before anything it
  // uses goes (run() stops them as soon as the event loop ends).
  platform::WorkerThreads workers;
};

// The shared state. It exists before any window or command can ask for it;
// asking earlier is a programming error that must not go unnoticed.
inline Shell& shell(Desktop& desktop) {
  if (!desktop.shell) {
    platform::tell("the shared state was used before setup created it");
    std::abort();
  }
  return *desktop.shell;
}

}  // namespace kestrow
