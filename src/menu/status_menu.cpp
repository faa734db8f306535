/*
 * Derives the status icon's menu, its look and the still-running notice. Labels and ids come from
 * action table rows, so a changed label there shows here too. The menu is built once and kept,
 * while the look and the notice are made afresh on each call.
 */
#include "menu/status_menu.h"

#include <stdexcept>

#include "config/configuration.h"
#include "menu/accelerator.h"

namespace kestrow {

namespace {

// The reference stays good because the table is static and const. An id with no row is a
// programming error, so it throws.
const MenuItem& action_table_row(std::string_view id) {
  for (const Submenu& submenu : menu_tree())
    for (const MenuEntry& entry : submenu.entries)
      if (const auto* item = std::get_if<MenuItem>(&entry); item && item->id == id) return *item;
  throw std::logic_error("the action table has no row " + std::string(id));
}

// The application menu's first submenu, named for the program.
std::string_view application_submenu() {
  return menu_tree().front().title;
}

}  // namespace

const std::vector<StatusMenuEntry>& status_menu() {
  static const std::vector<StatusMenuEntry> menu = [] {
    const MenuItem& new_task = action_table_row("new-task");
    const MenuItem& quit = action_table_row("quit");
    return std::vector<StatusMenuEntry>{
        StatusMenuItem{"Show " + std::string(configuration::product_name),
                       actions::ShowMainWindow{}},
        StatusMenuItem{new_task.label, ApplicationAction{new_task.id}},
        MenuSeparator{},
        StatusMenuItem{quit.label, ApplicationAction{quit.id}},
    };
  }();
  return menu;
}

// The two parts are independent: a count of 3 with unread false gives the tooltip "3" and no call
// for attention.
StatusIconLook status_icon_look(std::uint32_t badge_count, bool unread) {
  return {.needs_attention = unread,
          .tooltip_text = badge_count == 0 ? std::string() : std::to_string(badge_count)};
}

StillRunningNotice still_running_notice() {
  const std::string name(configuration::product_name);
  // The row needs an accelerator, as the last sentence ends with it: "CmdOrCtrl+Q" reads "Ctrl+Q".
  const MenuItem& quit = action_table_row("quit");
  return {.title = name + " is still running",
          .body = "Closing its window leaves " + name +
                  " running, so that its notifications reach you. To quit, choose " + quit.label +
                  " in the " + std::string(application_submenu()) + " menu or press " +
                  accelerator_label(quit.accelerator) + "."};
}

}  // namespace kestrow
