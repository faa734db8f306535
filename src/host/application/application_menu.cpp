/*
 * Turns the action table into a GTK menu bar, where each item is backed by a GSimpleAction on the
 * application. Installation walks the table once, gives each action a closure that either runs a
 * standard action here or calls the program's handler, and sets the menu bar last. From then on
 * the actions are the shared state: menu choices, accelerators and activation by id all go through
 * them, and the check mark is read from and written to an action's state. The closures refer to
 * the Application, which also keeps their signal connections.
 */
#include "host/application/application_menu.h"

#include <gtk/gtk.h>

#include <variant>

#include "config/configuration.h"
#include "host/application/application.h"
#include "menu/accelerator.h"
#include "platform/gobject_ptr.h"
#include "platform/signal_connection.h"

namespace kestrow::host {

namespace {

void show_about(Application& app) {
  GtkWidget* about = gtk_about_dialog_new();
  GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(about);
  gtk_about_dialog_set_program_name(dialog, std::string(configuration::product_name).c_str());
  gtk_about_dialog_set_version(dialog, std::string(configuration::version).c_str());
  // With a focused window the dialog stays above it; without one it stands alone.
  if (WebWindow* focused = app.focused_window())
    gtk_window_set_transient_for(GTK_WINDOW(about), focused->gtk_window());
  // The dialog is GTK's own window until a response ends it.
  platform::connect<void(GtkDialog*, gint)>(about, "response", [](GtkDialog* shown, gint) {
    // Closing the dialog from its title bar also arrives as a response, so this one handler covers
    // that too. The connection is detached because the temporary holding it ends with this
    // statement.
    gtk_widget_destroy(GTK_WIDGET(shown));
  }).detach();
  gtk_window_present(GTK_WINDOW(about));
}

void run_standard_action(Application& app, const StandardAction& action) {
  namespace a = actions;
  // Looked up at each activation, not when the menu is built, so an action applies to the window
  // focused at that moment. It may be null, and the window and editing actions then do nothing.
  WebWindow* focused = app.focused_window();
  auto edit = [focused](EditingCommand command) {
    if (focused) focused->edit(command);
  };
  // std::visit needs a handler for each alternative of StandardAction, so a new standard action
  // has to be given one here before this compiles.
  std::visit(ActionHandlers{
                 [&](a::About) { show_about(app); },
                 [&](a::Quit) { app.quit(); },
                 [&](a::Hide) {
                   for (WebWindow* window : app.windows()) window->minimize();
                 },
                 [&](a::CloseWindow) {
                   if (focused) focused->close();
                 },
                 [&](a::Undo) { edit(EditingCommand::undo); },
                 [&](a::Redo) { edit(EditingCommand::redo); },
                 [&](a::Cut) { edit(EditingCommand::cut); },
                 [&](a::Copy) { edit(EditingCommand::copy); },
                 [&](a::Paste) { edit(EditingCommand::paste); },
                 [&](a::SelectAll) { edit(EditingCommand::select_all); },
                 [&](a::ToggleFullscreen) {
                   if (focused) focused->toggle_fullscreen();
                 },
                 [&](a::Minimize) {
                   if (focused) focused->minimize();
                 },
                 [&](a::Maximize) {
                   if (focused) focused->toggle_maximize();
                 },
             },
             action);
}

// Adds the action, running `activated`, and its item in `section`, with its
// accelerator. The item carries the accelerator too, so that a desktop that
// shows the menu itself shows it.
tl::expected<void, std::string> add_item(Application& app, GMenu* section, std::string_view label,
                                         platform::GObjectPtr<GSimpleAction> action,
                                         std::string_view accelerator,
                                         std::function<void()> activated) {
  GtkApplication* gtk_app = app.gtk_application();
  // The action is registered under its bare name, while menu items and accelerators address it
  // with the application's prefix: an id "quit" becomes "app.quit".
  const std::string detailed = "app." + std::string(g_action_get_name(G_ACTION(action.get())));
  auto item = platform::GObjectPtr<GMenuItem>::adopt(
      g_menu_item_new(std::string(label).c_str(), detailed.c_str()));
  if (!accelerator.empty()) {
    auto accel = gtk_accelerator(accelerator);
    // Checked before the action is connected or added, so an item with a bad accelerator leaves
    // nothing of itself behind.
    if (!accel)
      return tl::unexpected("the accelerator " + std::string(accelerator) + " of " + detailed +
                            " names no key");
    // GTK reads this list up to the null pointer and replaces whatever accelerators the action
    // had.
    const char* accels[] = {accel->c_str(), nullptr};
    gtk_application_set_accels_for_action(gtk_app, detailed.c_str(), accels);
    g_menu_item_set_attribute(item.get(), "accel", "s", accel->c_str());
  }
  app.keep(platform::connect<void(GSimpleAction*, GVariant*)>(
      action.get(), "activate",
      [activated = std::move(activated)](GSimpleAction*, GVariant*) { activated(); }));
  // The action map and the menu take references of their own, so the action and the item live on
  // after the local pointers release theirs.
  g_action_map_add_action(G_ACTION_MAP(gtk_app), G_ACTION(action.get()));
  g_menu_append_item(section, item.get());
  return {};
}

}  // namespace

// The first item that fails ends the installation with its error. No menu bar is set then, though
// the actions added before it stay registered on the application.
tl::expected<void, std::string> install_application_menu(
    Application& app, CheckMark check_mark, std::function<void(const ProgramAction&)> on_action) {
  auto menu_bar = platform::GObjectPtr<GMenu>::adopt(g_menu_new());
  for (const Submenu& submenu : menu_tree()) {
    auto menu = platform::GObjectPtr<GMenu>::adopt(g_menu_new());
    // Separators part a GTK menu into sections.
    auto section = platform::GObjectPtr<GMenu>::adopt(g_menu_new());
    auto end_section = [&] {
      // An empty section is dropped, so leading, trailing or doubled separators leave no gap. For
      // A, separator, separator, B, the first separator appends the section with A, the second
      // finds 0 items, and B lands in a section of its own.
      if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
        g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
      // The menu refers to the appended section rather than copying its items, so the next items
      // need a fresh GMenu; reusing the old one would add them to the section already placed.
      section = platform::GObjectPtr<GMenu>::adopt(g_menu_new());
    };
    for (const MenuEntry& entry : submenu.entries) {
      const auto* item = std::get_if<MenuItem>(&entry);
      // An entry that isn't a MenuItem is a separator.
      if (!item) {
        end_section();
        continue;
      }
      const std::string id(item->id);
      auto action = item->kind == MenuItemKind::check
                        ? platform::GObjectPtr<GSimpleAction>::adopt(g_simple_action_new_stateful(
                              id.c_str(), nullptr, g_variant_new_boolean(check_mark.checked)))
                        : platform::GObjectPtr<GSimpleAction>::adopt(
                              g_simple_action_new(id.c_str(), nullptr));
      // With a handler of its own, a check item's action leaves its state
      // alone: the handler sets it to what the system then reports.
      if (item->kind == MenuItemKind::check)
        g_simple_action_set_enabled(action.get(), check_mark.enabled);
      // Both closures hold the table's action by value, and each program item gets its own copy of
      // on_action, so they depend on neither the table nor this call's arguments once it returns.
      std::function<void()> activated;
      if (const auto* standard = std::get_if<StandardAction>(&item->action))
        activated = [&app, standard = *standard] { run_standard_action(app, standard); };
      else
        activated = [on_action, program = std::get<ProgramAction>(item->action)] {
          on_action(program);
        };
      auto added = add_item(app, section.get(), item->label, std::move(action), item->accelerator,
                            std::move(activated));
      if (!added) return added;
    }
    // No separator follows the last items, so their section is closed here; otherwise they would
    // be missing from the menu.
    end_section();
    g_menu_append_submenu(menu_bar.get(), std::string(submenu.title).c_str(),
                          G_MENU_MODEL(menu.get()));
  }
  gtk_application_set_menubar(app.gtk_application(), G_MENU_MODEL(menu_bar.get()));
  return {};
}

void activate_menu_action(Application& app, std::string_view id) {
  const std::string name(id);
  GActionGroup* actions = G_ACTION_GROUP(app.gtk_application());
  // An unknown id is ignored. The actions take no parameter, hence the null, and a disabled one
  // doesn't react.
  if (g_action_group_has_action(actions, name.c_str()))
    g_action_group_activate_action(actions, name.c_str(), nullptr);
}

bool check_mark(Application& app, std::string_view id) {
  GAction* action =
      g_action_map_lookup_action(G_ACTION_MAP(app.gtk_application()), std::string(id).c_str());
  if (!action) return false;
  // g_action_get_state gives a new reference, or null for an action without state. A missing,
  // stateless or non-boolean action therefore reads as unchecked.
  platform::GUniquePtr<GVariant> state(g_action_get_state(action));
  return state && g_variant_is_of_type(state.get(), G_VARIANT_TYPE_BOOLEAN) &&
         g_variant_get_boolean(state.get());
}

void set_check_mark(Application& app, std::string_view id, bool checked) {
  GAction* action =
      g_action_map_lookup_action(G_ACTION_MAP(app.gtk_application()), std::string(id).c_str());
  // Sets the state directly instead of activating the action, so the item's handler doesn't run
  // and may itself call this to show the outcome.
  if (action && G_IS_SIMPLE_ACTION(action))
    g_simple_action_set_state(G_SIMPLE_ACTION(action), g_variant_new_boolean(checked));
}

}  // namespace kestrow::host
