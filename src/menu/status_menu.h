#pragma once

// The status icon: its menu, what it shows, and what the program says once
// when its window hides with no status icon to bring it back.
//
// The menu's rows other than Show are rows of the action table, taken by id,
// so a label and what choosing the item does are written once, there.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "menu/action_table.h"

namespace kestrow {

namespace actions {
// Brings the main window forward, as launching the program again does.
struct ShowMainWindow {};
}  // namespace actions

// A row of the action table, by its id: the status icon's item activates
// the very action the application menu's item does.
struct ApplicationAction {
  std::string_view id;
};

using StatusMenuAction = std::variant<actions::ShowMainWindow, ApplicationAction>;

struct StatusMenuItem {
  std::string label;
  StatusMenuAction action;
};

using StatusMenuEntry = std::variant<StatusMenuItem, MenuSeparator>;

// Show kestrow, New Task, a separator, Quit kestrow.
const std::vector<StatusMenuEntry>& status_menu();

// What the status icon shows. A host shows what it can of it: the tooltip
// on hover, the status as it chooses (Plasma moves an item that needs
// attention out of its hidden items; others ignore it).
struct StatusIconLook {
  bool needs_attention = false;
  // The tooltip's second line: the badge's count as the web application
  // set it, in decimal, or nothing without a badge.
  std::string tooltip_text;

  bool operator==(const StatusIconLook&) const = default;
};

// `unread`: a notification has been shown since the main window last had
// the focus.
StatusIconLook status_icon_look(std::uint32_t badge_count, bool unread);

// The desktop notification that says, once per user, that closing the main
// window leaves the program running, and how to quit it.
struct StillRunningNotice {
  std::string title;
  std::string body;
};
StillRunningNotice still_running_notice();

// The file in the data directory whose presence records that the notice was
// given.
inline constexpr std::string_view still_running_notice_file = ".still-running-notice";

}  // namespace kestrow
