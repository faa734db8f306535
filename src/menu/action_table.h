#pragma once

// Every action a person takes outside the page, one row each: the items of
// the application menu (six submenus, in order) and the New Task hotkey. A
// row is the item's whole record: its id (also the name of the action the
// desktop sees on the session bus), its label, its accelerator, and what it
// does. The menu bar, the actions, the accelerators and the hotkey are all
// built from this table.
//
// What a row does is either a command the main page carries out
// (`PageCommand`, by its one name), a program action, or one of the desktop's
// standard actions. Actions are types, and each side dispatches on the type
// with a handler for every alternative, so a row whose action has no handler
// does not build: program actions in src/program/menu_commands.cpp, standard
// actions in src/host/application_menu.cpp.
//
// To add a menu item: add its row below (and, for a new kind of action, its
// type to `actions` and to `ProgramAction`), then build: the compiler names
// the handler still missing.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "web/main_page_command.h"

namespace kestrow {

namespace actions {

// The program's own.
struct Back {};
struct Forward {};
struct Reload {};
struct ZoomIn {};
struct ZoomOut {};
struct ZoomReset {};
struct OpenInBrowser {};
struct OpenWebsite {};
struct ChangeServer {};
struct CheckForUpdates {};
struct ToggleOpenAtLogin {};

// The desktop's standard ones.
struct About {};
struct Hide {};
struct Quit {};
struct CloseWindow {};
struct Undo {};
struct Redo {};
struct Cut {};
struct Copy {};
struct Paste {};
struct SelectAll {};
struct ToggleFullscreen {};
struct Minimize {};
struct Maximize {};

}  // namespace actions

using ProgramAction =
    std::variant<PageCommand, actions::Back, actions::Forward, actions::Reload, actions::ZoomIn,
                 actions::ZoomOut, actions::ZoomReset, actions::OpenInBrowser, actions::OpenWebsite,
                 actions::ChangeServer, actions::CheckForUpdates, actions::ToggleOpenAtLogin>;

using StandardAction =
    std::variant<actions::About, actions::Hide, actions::Quit, actions::CloseWindow, actions::Undo,
                 actions::Redo, actions::Cut, actions::Copy, actions::Paste, actions::SelectAll,
                 actions::ToggleFullscreen, actions::Minimize, actions::Maximize>;

using MenuAction = std::variant<ProgramAction, StandardAction>;

// A check item shows a check mark, which its action's state holds.
enum class MenuItemKind { plain, check };

struct MenuItem {
  std::string_view id;
  std::string label;
  std::string_view accelerator;  // "CmdOrCtrl+N"; empty for none
  MenuAction action;
  MenuItemKind kind = MenuItemKind::plain;
};

struct MenuSeparator {};

using MenuEntry = std::variant<MenuItem, MenuSeparator>;

struct Submenu {
  std::string_view title;
  std::vector<MenuEntry> entries;
};

// The menu bar, left to right.
const std::vector<Submenu>& menu_tree();

// The handlers of a dispatch, one per action type: std::visit with these
// fails to build when an alternative has no handler.
template <class... Handlers>
struct ActionHandlers : Handlers... {
  using Handlers::operator()...;
};

// The id of Open at Login, whose check mark follows the system's autostart
// entry.
inline constexpr std::string_view open_at_login_item = "open-at-login";

// The New Task hotkey: Control+Alt+Super+N, from any program.
struct Hotkey {
  // Its id in the desktop portal's GlobalShortcuts session, which the
  // portal's Activated signal names.
  std::string_view id;
  // What the desktop shows when it asks the user to confirm the binding, and
  // in its own list of shortcuts: it must tell what pressing it does.
  std::string_view description;
  // The keys in the portal's trigger syntax (XDG shortcuts: the modifiers
  // CTRL, ALT, LOGO and a key name). The desktop may choose others.
  std::string_view preferred_trigger;
  // The keys as the web application is told them ("⌃⌥⌘N": ⌃ Control, ⌥ Alt,
  // ⇧ Shift, ⌘ Super, in that order, then the key).
  std::string_view display;
  PageCommand action;
};

// "Bring <the product> forward and start a new task".
std::string_view new_task_hotkey_description();

inline const Hotkey new_task_hotkey{
    .id = "new-task",
    .description = new_task_hotkey_description(),
    .preferred_trigger = "CTRL+ALT+LOGO+n",
    .display = "⌃⌥⌘N",
    .action = page_commands::new_task,
};

}  // namespace kestrow
