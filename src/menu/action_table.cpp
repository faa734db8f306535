/*
 * Builds the one table the menus are made from, and the text that describes the New Task hotkey.
 * Both are local statics, made on the first call and then shared: callers get a const reference or
 * a view, not a copy. Ids, titles and accelerators are views of literals or named constants, while
 * labels are owned strings, since several are joined with the product name at run time.
 */
#include "menu/action_table.h"

#include <string>

#include "config/configuration.h"

namespace kestrow {

// The string is static because the view returned here is kept in new_task_hotkey's description.
// That constant is initialised outside any function, so making the text on first use means it
// exists whichever source file's initialisers run first.
std::string_view new_task_hotkey_description() {
  static const std::string text =
      "Bring " + std::string(configuration::product_name) + " forward and start a new task";
  return text;
}

// Ids must stay unique, since the status menu's lookup stops at the first match, and it needs the
// rows "new-task" and "quit". Accelerators must use names gtk_accelerator knows: it turns
// "CmdOrCtrl+[" into "<Control>bracketleft" and gives nothing for an unknown key.
const std::vector<Submenu>& menu_tree() {
  namespace a = actions;
  namespace page = page_commands;
  using enum MenuItemKind;
  // Made on every call but read only while the table is first built; the labels copy its text, so
  // none refers to it afterwards.
  const std::string name(configuration::product_name);
  // Services, Hide Others and Show All have nothing to stand for here, so
  // the application menu goes without them and the separators around them.
  static const std::vector<Submenu> tree{
      {configuration::product_name,
       {MenuItem{"about", "About " + name, "", StandardAction{a::About{}}},
        MenuItem{"check-updates", "Check for Updates…", "", ProgramAction{a::CheckForUpdates{}}},
        MenuSeparator{},
        MenuItem{"settings", "Settings…", "CmdOrCtrl+,", ProgramAction{page::settings}},
        MenuItem{"change-server", "Change Server…", "", ProgramAction{a::ChangeServer{}}},
        MenuItem{std::string_view(open_at_login_item), "Open at Login", "",
                 ProgramAction{a::ToggleOpenAtLogin{}}, check},
        MenuSeparator{}, MenuItem{"hide", "Hide " + name, "", StandardAction{a::Hide{}}},
        MenuSeparator{},
        MenuItem{"quit", "Quit " + name, "CmdOrCtrl+Q", StandardAction{a::Quit{}}}}},
      {"File",
       {MenuItem{"new-task", "New Task", "CmdOrCtrl+N", ProgramAction{page::new_task}},
        MenuSeparator{},
        MenuItem{"open-in-browser", "Open in Browser", "CmdOrCtrl+Shift+O",
                 ProgramAction{a::OpenInBrowser{}}},
        MenuSeparator{},
        MenuItem{"close-window", "Close Window", "CmdOrCtrl+W", StandardAction{a::CloseWindow{}}}}},
      {"Edit",
       {MenuItem{"undo", "Undo", "CmdOrCtrl+Z", StandardAction{a::Undo{}}},
        MenuItem{"redo", "Redo", "CmdOrCtrl+Shift+Z", StandardAction{a::Redo{}}}, MenuSeparator{},
        MenuItem{"cut", "Cut", "CmdOrCtrl+X", StandardAction{a::Cut{}}},
        MenuItem{"copy", "Copy", "CmdOrCtrl+C", StandardAction{a::Copy{}}},
        MenuItem{"paste", "Paste", "CmdOrCtrl+V", StandardAction{a::Paste{}}},
        MenuItem{"select-all", "Select All", "CmdOrCtrl+A", StandardAction{a::SelectAll{}}},
        MenuSeparator{}, MenuItem{"find", "Find…", "CmdOrCtrl+F", ProgramAction{page::find}}}},
      {"View",
       {MenuItem{"back", "Back", "CmdOrCtrl+[", ProgramAction{a::Back{}}},
        MenuItem{"forward", "Forward", "CmdOrCtrl+]", ProgramAction{a::Forward{}}}, MenuSeparator{},
        MenuItem{"reload", "Reload", "CmdOrCtrl+R", ProgramAction{a::Reload{}}}, MenuSeparator{},
        MenuItem{"zoom-reset", "Actual Size", "CmdOrCtrl+0", ProgramAction{a::ZoomReset{}}},
        MenuItem{"zoom-in", "Zoom In", "CmdOrCtrl+=", ProgramAction{a::ZoomIn{}}},
        MenuItem{"zoom-out", "Zoom Out", "CmdOrCtrl+-", ProgramAction{a::ZoomOut{}}},
        MenuSeparator{},
        MenuItem{"toggle-fullscreen", "Toggle Full Screen", "F11",
                 StandardAction{a::ToggleFullscreen{}}}}},
      {"Window",
       {MenuItem{"minimize", "Minimize", "", StandardAction{a::Minimize{}}},
        MenuItem{"maximize", "Zoom", "", StandardAction{a::Maximize{}}}}},
      {"Help",
       {MenuItem{"shortcuts", "Keyboard Shortcuts", "", ProgramAction{page::shortcuts}},
        MenuSeparator{},
        MenuItem{"website", name + " Website", "", ProgramAction{a::OpenWebsite{}}}}},
  };
  return tree;
}

}  // namespace kestrow
