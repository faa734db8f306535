#pragma once

// The application menu on GTK: the menu bar built from the action table, an
// application action per item (what the desktop also sees on the session
// bus), and the accelerators. The desktop's standard actions are carried out
// here; the program's own go to its handler.

#include <functional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "menu/action_table.h"

namespace kestrow::host {

class Application;

struct CheckMark {
  bool enabled = true;
  bool checked = false;
};

// Installs the menu once, before the first window is shown. `check_mark` is
// the check item's state; `on_action` carries out the program's own actions.
tl::expected<void, std::string> install_application_menu(
    Application& app, CheckMark check_mark, std::function<void(const ProgramAction&)> on_action);

// Activates the application action of the action table's row `id`: what
// choosing its menu item does.
void activate_menu_action(Application& app, std::string_view id);

// The check item's check mark, as its action's state holds it.
bool check_mark(Application& app, std::string_view id);
void set_check_mark(Application& app, std::string_view id, bool checked);

}  // namespace kestrow::host
