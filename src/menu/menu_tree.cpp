/*
 * Holds the menu as one fixed table and supplies the text of the standard items in it. The
 * program's own items carry their label and accelerator in the table, while a standard item
 * carries only its kind. Whoever builds a menu from the table therefore passes that kind to
 * standard_item_facts to learn what to show.
 */
#include "menu/menu_tree.h"

#include <string>

#include "app/configuration.h"

namespace kestrow {

// The table is built on the first call, and later calls return the same object, so references into
// it stay good until the program exits. Its string views point at literals; a view of a temporary
// string would dangle.
const std::vector<Submenu>& menu_tree() {
  using C = MenuCommand;
  using S = StandardItem;
  // Services, Hide Others and Show All have nothing to stand for here, so
  // the application menu goes without them and the separators around them.
  static const std::vector<Submenu> tree{
      {"kestrow",
       {MenuStandardItem{S::about},
        MenuItem{C::check_updates, "check-updates", "Check for Updates…", ""}, MenuSeparator{},
        MenuItem{C::settings, "settings", "Settings…", "CmdOrCtrl+,"},
        MenuItem{C::change_server, "change-server", "Change Server…", ""},
        MenuCheckItem{C::open_at_login, "open-at-login", "Open at Login"}, MenuSeparator{},
        MenuStandardItem{S::hide}, MenuSeparator{}, MenuStandardItem{S::quit}}},
      {"File",
       {MenuItem{C::new_task, "new-task", "New Task", "CmdOrCtrl+N"}, MenuSeparator{},
        MenuItem{C::open_in_browser, "open-in-browser", "Open in Browser", "CmdOrCtrl+Shift+O"},
        MenuSeparator{}, MenuStandardItem{S::close_window}}},
      {"Edit",
       {MenuStandardItem{S::undo}, MenuStandardItem{S::redo}, MenuSeparator{},
        MenuStandardItem{S::cut}, MenuStandardItem{S::copy}, MenuStandardItem{S::paste},
        MenuStandardItem{S::select_all}, MenuSeparator{},
        MenuItem{C::find, "find", "Find…", "CmdOrCtrl+F"}}},
      {"View",
       {MenuItem{C::back, "back", "Back", "CmdOrCtrl+["},
        MenuItem{C::forward, "forward", "Forward", "CmdOrCtrl+]"}, MenuSeparator{},
        MenuItem{C::reload, "reload", "Reload", "CmdOrCtrl+R"}, MenuSeparator{},
        MenuItem{C::zoom_reset, "zoom-reset", "Actual Size", "CmdOrCtrl+0"},
        MenuItem{C::zoom_in, "zoom-in", "Zoom In", "CmdOrCtrl+="},
        MenuItem{C::zoom_out, "zoom-out", "Zoom Out", "CmdOrCtrl+-"}, MenuSeparator{},
        MenuStandardItem{S::fullscreen}}},
      {"Window", {MenuStandardItem{S::minimize}, MenuStandardItem{S::maximize}}},
      {"Help",
       {MenuItem{C::shortcuts, "shortcuts", "Keyboard Shortcuts", ""}, MenuSeparator{},
        MenuItem{C::website, "website", "kestrow Website", ""}}},
  };
  return tree;
}

// The label is an owned string because some labels are put together from the product name on each
// call. The action and accelerator are views of literals. No accelerator here repeats one in the
// table above, and a new one must keep it so, or one key press would have two meanings.
StandardItemFacts standard_item_facts(StandardItem kind) {
  const std::string name(configuration::product_name);
  // With no default case, a compiler can warn when a new kind is added without its facts.
  switch (kind) {
    case StandardItem::about:
      return {"about", "About " + name, ""};
    case StandardItem::hide:
      return {"hide", "Hide " + name, ""};
    case StandardItem::quit:
      return {"quit", "Quit " + name, "CmdOrCtrl+Q"};
    case StandardItem::close_window:
      return {"close-window", "Close Window", "CmdOrCtrl+W"};
    case StandardItem::undo:
      return {"undo", "Undo", "CmdOrCtrl+Z"};
    case StandardItem::redo:
      return {"redo", "Redo", "CmdOrCtrl+Shift+Z"};
    case StandardItem::cut:
      return {"cut", "Cut", "CmdOrCtrl+X"};
    case StandardItem::copy:
      return {"copy", "Copy", "CmdOrCtrl+C"};
    case StandardItem::paste:
      return {"paste", "Paste", "CmdOrCtrl+V"};
    case StandardItem::select_all:
      return {"select-all", "Select All", "CmdOrCtrl+A"};
    case StandardItem::fullscreen:
      return {"toggle-fullscreen", "Toggle Full Screen", "F11"};
    case StandardItem::minimize:
      return {"minimize", "Minimize", ""};
    case StandardItem::maximize:
      // The label and the action name differ here, so code that looks for an item should go by the
      // action.
      return {"maximize", "Zoom", ""};
  }
  // Reached only by a value that is none of the named kinds.
  return {"", "", ""};
}

}  // namespace kestrow
