/*
 * Flattens the status icon's menu into one string per entry, so that a single comparison covers
 * labels, actions, separators and order together. The icon's look and the notice about kestrow
 * still running are compared with literal values too. A change of wording or order in the menu
 * therefore has to be made here as well.
 */
#include "menu/status_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace kestrow {
namespace {

// "label → action id" per entry ("show" for the main window), "-" for a
// separator.
std::vector<std::string> describe(const std::vector<StatusMenuEntry>& menu) {
  std::vector<std::string> lines;
  for (const StatusMenuEntry& entry : menu) {
    const auto* item = std::get_if<StatusMenuItem>(&entry);
    if (!item) {
      lines.push_back("-");
      continue;
    }
    // An action that holds anything but an ApplicationAction reads as "show", which gives "Show
    // kestrow → show".
    const auto* row = std::get_if<ApplicationAction>(&item->action);
    lines.push_back(item->label + " → " + (row ? std::string(row->id) : "show"));
  }
  return lines;
}

TEST(StatusMenu, ShowsTheWindowAndTakesTheApplicationMenusRowsForTheRest) {
  EXPECT_EQ(describe(status_menu()),
            (std::vector<std::string>{"Show kestrow → show", "New Task → new-task", "-",
                                      "Quit kestrow → quit"}));
}

TEST(StatusMenu, AsksForAttentionWhileUnreadAndCarriesTheBadgeInTheTooltip) {
  struct Case {
    std::uint32_t badge;
    bool unread;
    StatusIconLook look;
  };
  // Badge and unread are independent: 12 with nothing unread keeps its text without asking for
  // attention. The largest 32-bit value must come out in full, with no sign.
  const std::vector<Case> cases = {
      {0, false, {false, ""}},
      {12, false, {false, "12"}},
      {0, true, {true, ""}},
      {4294967295u, true, {true, "4294967295"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(status_icon_look(c.badge, c.unread), c.look) << c.badge << " " << c.unread;
}

TEST(StatusMenu, TheNoticeNamesTheQuitItemAndItsKeysAsTheMenuHasThem) {
  const StillRunningNotice notice = still_running_notice();
  EXPECT_EQ(notice.title, "kestrow is still running");
  EXPECT_EQ(notice.body,
            "Closing its window leaves kestrow running, so that its notifications reach you. To "
            "quit, choose Quit kestrow in the kestrow menu or press Ctrl+Q.");
}

}  // namespace
}  // namespace kestrow
