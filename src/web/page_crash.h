#pragma once

// What a window does when the engine's process behind its page ends (a
// crash, the memory limit, the process killed): never a blank window, and
// never a reload loop.

#include <chrono>
#include <optional>

namespace kestrow {

enum class PageCrashResponse {
  // Load the page the window showed again, in a new process.
  reload,
  // Show the page that says the server isn't answering; its retry brings the
  // web application back.
  show_unreachable_page,
  // Leave the window as it is.
  leave,
};

enum class CrashedWindow { main, other };

struct PageCrash {
  CrashedWindow window = CrashedWindow::main;
  // When the window's page process ended the time before, if it ever did.
  std::optional<std::chrono::steady_clock::time_point> previous;
  std::chrono::steady_clock::time_point now;
  // Whether the page that went was the program's own unreachable page.
  bool showing_unreachable_page = false;
};

// Two ends of a window's page process closer together than this are a page
// that keeps ending it, not bad luck.
inline constexpr std::chrono::minutes repeated_crash_span{1};

// The main window reloads its page, and shows the unreachable page when the
// page process ends again within a minute. Any other window reloads once and
// then stays as it is.
PageCrashResponse respond_to_page_crash(const PageCrash& crash);

}  // namespace kestrow
