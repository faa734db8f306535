#pragma once

// The application menu: six submenus whose entries, in order, are the
// program's own items (each naming the command it runs), one check item,
// separators, and the desktop's standard items. The menu bar, the actions the
// desktop sees on the session bus and the key accelerators are all built from
// this one table.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrow {

// What each of the program's own menu items does.
enum class MenuCommand {
  new_task,
  settings,
  find,
  shortcuts,
  back,
  forward,
  reload,
  zoom_in,
  zoom_out,
  zoom_reset,
  open_in_browser,
  website,
  change_server,
  check_updates,
  open_at_login,
};

// The desktop's standard items, which act by themselves.
enum class StandardItem {
  about,
  hide,
  quit,
  close_window,
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  fullscreen,
  minimize,
  maximize,
};

struct MenuItem {
  MenuCommand command;
  std::string_view id;  // also the name of its action
  std::string_view label;
  std::string_view accelerator;  // "CmdOrCtrl+N"; empty for none
};

struct MenuCheckItem {
  MenuCommand command;
  std::string_view id;
  std::string_view label;
};

struct MenuSeparator {};

struct MenuStandardItem {
  StandardItem kind;
};

using MenuEntry = std::variant<MenuItem, MenuCheckItem, MenuSeparator, MenuStandardItem>;

struct Submenu {
  std::string_view title;
  std::vector<MenuEntry> entries;
};

// The menu bar, left to right.
const std::vector<Submenu>& menu_tree();

// The standard items' names, labels and accelerators on this desktop.
struct StandardItemFacts {
  std::string_view action;
  std::string label;
  std::string_view accelerator;  // in the menu's syntax; empty for none
};
StandardItemFacts standard_item_facts(StandardItem kind);

}  // namespace kestrow
