/*
 * Checks how respond_to_page_crash chooses between reloading, showing the unreachable page and
 * leaving things alone. The choice depends on which window crashed, when it last did, and whether
 * the unreachable page was showing. The current time is passed in as data, so no row waits.
 */
#include "web/page_crash.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(RespondToPageCrash, ReloadsOnceThenStopsTheLoop) {
  // A fixed time a day after the clock's epoch keeps even now - 3h after the epoch.
  const Clock::time_point now = Clock::time_point{} + 24h;
  struct Case {
    const char* name;
    PageCrash crash;
    PageCrashResponse expected;
  };
  // For the main window the limit is one minute, exclusive: 59s after the last crash does not
  // reload, 60s does. Any other window gets one reload only, so even three hours later the answer
  // is leave.
  const Case cases[] = {
      {"main, first crash",
       {CrashedWindow::main, std::nullopt, now, false},
       PageCrashResponse::reload},
      {"main, again a second later",
       {CrashedWindow::main, now - 1s, now, false},
       PageCrashResponse::show_unreachable_page},
      {"main, again just within a minute",
       {CrashedWindow::main, now - 59s, now, false},
       PageCrashResponse::show_unreachable_page},
      {"main, again a minute later",
       {CrashedWindow::main, now - 60s, now, false},
       PageCrashResponse::reload},
      {"main, again an hour later",
       {CrashedWindow::main, now - 1h, now, false},
       PageCrashResponse::reload},
      // The unreachable page is no way out of its own failure.
      {"main, unreachable page, first crash",
       {CrashedWindow::main, std::nullopt, now, true},
       PageCrashResponse::reload},
      {"main, unreachable page, again soon",
       {CrashedWindow::main, now - 5s, now, true},
       PageCrashResponse::leave},
      {"main, unreachable page, again later",
       {CrashedWindow::main, now - 2min, now, true},
       PageCrashResponse::reload},
      {"other, first crash",
       {CrashedWindow::other, std::nullopt, now, false},
       PageCrashResponse::reload},
      {"other, again soon", {CrashedWindow::other, now - 1s, now, false}, PageCrashResponse::leave},
      {"other, again much later",
       {CrashedWindow::other, now - 3h, now, false},
       PageCrashResponse::leave},
  };
  for (const Case& c : cases) EXPECT_EQ(respond_to_page_crash(c.crash), c.expected) << c.name;
}

}  // namespace
}  // namespace kestrow
