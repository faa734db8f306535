#include "program/page_recovery.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/window/message_dialog.h"
#include "platform/timeout.h"
#include "program/desktop.h"
#include "ui/local_pages.h"
#include "web/unresponsive_page.h"

namespace kestrow {

namespace {

using Clock = std::chrono::steady_clock;

// One window's page: its last crash, and the question about a page that does
// not answer. Owned by the window's handlers, so it goes with the window;
// everything here runs on the main thread.
struct PageWatch {
  PageWatch(Desktop& owner, CrashedWindow window) : desktop(owner), kind(window) {}

  Desktop& desktop;
  CrashedWindow kind;
  std::optional<Clock::time_point> last_crash;
  // The program is ending the page's process itself, to load it afresh.
  bool restarting = false;
  platform::Timeout patience;
  host::ShownDialog question;
  // Expires with the watch, for the dialog's answer to see.
  std::shared_ptr<bool> alive_token = std::make_shared<bool>(true);

  void on_process_ended(host::WebWindow& window, host::PageProcessEnd end);
  void on_responsiveness_changed(host::WebWindow& window, bool responsive);
  void wait_for(host::WebWindow& window);
  void ask(host::WebWindow& window);
  void forget_the_question();
};

void PageWatch::on_process_ended(host::WebWindow& window, host::PageProcessEnd end) {
  if (end == host::PageProcessEnd::ended_by_program && restarting) {
    restarting = false;
    return;
  }
  forget_the_question();
  const std::string unreachable = unreachable_page_address(shell(desktop).server_url);
  const Clock::time_point now = Clock::now();
  PageCrashResponse response =
      respond_to_page_crash({kind, last_crash, now, window.uri() == unreachable});
  last_crash = now;
  switch (response) {
    case PageCrashResponse::reload:
      window.reload();
      break;
    case PageCrashResponse::show_unreachable_page:
      window.load_uri(unreachable);
      break;
    case PageCrashResponse::leave:
      break;
  }
}

void PageWatch::on_responsiveness_changed(host::WebWindow& window, bool responsive) {
  if (responsive) {
    forget_the_question();
  } else if (!patience.pending()) {
    wait_for(window);
  }
}

void PageWatch::wait_for(host::WebWindow& window) {
  patience.start(unresponsive_page_patience, [this, &window] { ask(window); });
}

void PageWatch::ask(host::WebWindow& window) {
  if (window.is_responsive()) return;
  // The answer may come after the window (and this watch) went: the dialog
  // goes with its window and answers as closed.
  std::weak_ptr<bool> alive = alive_token;
  question = host::show_message_dialog(&window, unresponsive_page_dialog(),
                                       [this, &window, alive](bool reload) {
                                         if (alive.expired()) return;
                                         if (reload) {
                                           restarting = true;
                                           window.restart_page();
                                         } else if (!window.is_responsive()) {
                                           // Waiting gives the page as long again.
                                           wait_for(window);
                                         }
                                       });
}

void PageWatch::forget_the_question() {
  question.close();
  patience.cancel();
}

}  // namespace

void recover_pages(Desktop& desktop, CrashedWindow window, host::WebWindowHandlers& handlers) {
  auto watch = std::make_shared<PageWatch>(desktop, window);
  handlers.page_process_ended = [watch](host::WebWindow& shown, host::PageProcessEnd end) {
    watch->on_process_ended(shown, end);
  };
  handlers.responsiveness_changed = [watch](host::WebWindow& shown, bool responsive) {
    watch->on_responsiveness_changed(shown, responsive);
  };
}

}  // namespace kestrow
