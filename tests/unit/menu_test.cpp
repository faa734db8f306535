/*
 * Checks functions that build text or choose a value, by comparing what they return with values
 * written out here; nothing opens a window, touches a file or starts a program. The menu tests
 * walk the tree from menu_tree(), first against a full listing and then by counting items per
 * action. The rest feed short inputs to the accelerator, payload, zoom, autostart and dialog
 * functions. No test keeps state for another, so they can run in whatever order.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "menu/accelerator.h"
#include "menu/action_table.h"
#include "menu/autostart_entry.h"
#include "web/page_scripts.h"
#include "window/zoom_ladder.h"

namespace kestrow {
namespace {

// One line per entry: "id|label|accelerator", "check id|label|accelerator"
// for a check item, "standard id|label|accelerator" for the desktop's
// standard actions, "-" for a separator.
std::vector<std::string> describe(const Submenu& submenu) {
  std::vector<std::string> lines;
  for (const MenuEntry& entry : submenu.entries) {
    // get_if gives null when the entry holds another alternative, and such an entry is written as
    // a separator.
    const auto* item = std::get_if<MenuItem>(&entry);
    if (!item) {
      lines.push_back("-");
      continue;
    }
    std::string kind = item->kind == MenuItemKind::check ? "check " : "";
    // This replaces the prefix chosen above, so a standard action is listed as "standard " even if
    // its kind were check.
    if (std::holds_alternative<StandardAction>(item->action)) kind = "standard ";
    lines.push_back(kind + std::string(item->id) + "|" + item->label + "|" +
                    std::string(item->accelerator));
  }
  return lines;
}

TEST(Menu, HasTheSixSubmenusWithEveryEntryInOrder) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
      {"kestrow",
       {"standard about|About kestrow|", "check-updates|Check for Updates…|", "-",
        "settings|Settings…|CmdOrCtrl+,", "change-server|Change Server…|",
        "check open-at-login|Open at Login|", "-", "standard hide|Hide kestrow|", "-",
        "standard quit|Quit kestrow|CmdOrCtrl+Q"}},
      {"File",
       {"new-task|New Task|CmdOrCtrl+N", "-", "open-in-browser|Open in Browser|CmdOrCtrl+Shift+O",
        "-", "standard close-window|Close Window|CmdOrCtrl+W"}},
      {"Edit",
       {"standard undo|Undo|CmdOrCtrl+Z", "standard redo|Redo|CmdOrCtrl+Shift+Z", "-",
        "standard cut|Cut|CmdOrCtrl+X", "standard copy|Copy|CmdOrCtrl+C",
        "standard paste|Paste|CmdOrCtrl+V", "standard select-all|Select All|CmdOrCtrl+A", "-",
        "find|Find…|CmdOrCtrl+F"}},
      {"View",
       {"back|Back|CmdOrCtrl+[", "forward|Forward|CmdOrCtrl+]", "-", "reload|Reload|CmdOrCtrl+R",
        "-", "zoom-reset|Actual Size|CmdOrCtrl+0", "zoom-in|Zoom In|CmdOrCtrl+=",
        "zoom-out|Zoom Out|CmdOrCtrl+-", "-", "standard toggle-fullscreen|Toggle Full Screen|F11"}},
      {"Window", {"standard minimize|Minimize|", "standard maximize|Zoom|"}},
      {"Help", {"shortcuts|Keyboard Shortcuts|", "-", "website|kestrow Website|"}},
  };
  const auto& tree = menu_tree();
  // ASSERT rather than EXPECT: the loop below indexes expected by the tree's positions, so a
  // longer tree would read past the end of the list.
  ASSERT_EQ(tree.size(), expected.size());
  for (std::size_t i = 0; i < tree.size(); ++i) {
    EXPECT_EQ(tree[i].title, expected[i].first);
    EXPECT_EQ(describe(tree[i]), expected[i].second) << tree[i].title;
    // A label that trails off ends in the one character "…", never in
    // three full stops.
    for (const std::string& line : describe(tree[i]))
      EXPECT_EQ(line.find("..."), std::string::npos) << line;
  }
}

// Actions are variants inside a variant: an item holds a standard or a program action, and each of
// those holds one alternative. The test counts items by alternative index, so an action added to
// either variant without a menu item leaves a 0 where 1 is expected, and one offered twice gives a
// 2.
TEST(Menu, EveryActionHasExactlyOneItemAndEveryAcceleratorReadsAsAKey) {
  // Per alternative of the program's actions (page commands by name) and of
  // the standard ones; ids name the desktop's actions, so each is used once.
  std::vector<int> program_items(std::variant_size_v<ProgramAction>, 0);
  std::vector<int> standard_items(std::variant_size_v<StandardAction>, 0);
  std::map<std::string_view, int> page_command_items;
  std::map<std::string_view, int> items_per_id;
  for (const Submenu& submenu : menu_tree())
    for (const MenuEntry& entry : submenu.entries) {
      const auto* item = std::get_if<MenuItem>(&entry);
      if (!item) continue;
      ++items_per_id[item->id];
      if (const auto* standard = std::get_if<StandardAction>(&item->action)) {
        ++standard_items.at(standard->index());
      } else {
        const auto& program = std::get<ProgramAction>(item->action);
        // Page commands share one alternative and differ by name, so counting them by index would
        // lump all four together.
        if (const auto* command = std::get_if<PageCommand>(&program))
          ++page_command_items[command->name];
        else
          ++program_items.at(program.index());
      }
      // An empty accelerator means the item has no shortcut. It has to be skipped because
      // gtk_accelerator("") yields nothing, which would count as a failure here.
      if (!item->accelerator.empty()) {
        EXPECT_TRUE(gtk_accelerator(item->accelerator)) << item->accelerator;
      }
    }
  // This relies on PageCommand being the first alternative of ProgramAction, whose slot stays 0
  // because its items go to the map. If it were moved, the erase would drop another action's
  // count, the 0 would stay in the list and the next check would fail.
  program_items.erase(program_items.begin());  // page commands, counted by name
  EXPECT_EQ(program_items, std::vector<int>(std::variant_size_v<ProgramAction> - 1, 1));
  EXPECT_EQ(standard_items, std::vector<int>(std::variant_size_v<StandardAction>, 1));
  EXPECT_EQ(page_command_items,
            (std::map<std::string_view, int>{
                {"find", 1}, {"new-task", 1}, {"settings", 1}, {"shortcuts", 1}}));
  for (const auto& [id, count] : items_per_id) EXPECT_EQ(count, 1) << id;
}

// A command is a bare JSON string, while a page to open is an object. The second argument of
// open_page_payload has three cases: left out, there is no "notification" key; std::nullopt writes
// the key as null; a string writes its value. Quotes inside the path must come out escaped, or the
// JSON would end early.
TEST(MainPageCommand, PayloadsAreTheJsonThePageReads) {
  EXPECT_EQ(page_command_payload(page_commands::new_task), R"("new-task")");
  EXPECT_EQ(page_command_payload(new_task_hotkey.action), R"("new-task")");
  EXPECT_EQ(open_page_payload("/tasks/7?tab=\"a\"#x"), R"({"open":"/tasks/7?tab=\"a\"#x"})");
  EXPECT_EQ(open_page_payload("/t", std::nullopt), R"({"open":"/t","notification":null})");
  EXPECT_EQ(open_page_payload("/t", "n-1"), R"({"open":"/t","notification":"n-1"})");
}

TEST(Menu, AcceleratorsAreWrittenAsGtkReadsThem) {
  // Letters become lower case, with Shift kept as a modifier of its own, and punctuation turns
  // into key names. Nothing is returned for an unknown modifier, a missing key, a key such as Tab
  // that the function does not take, or empty text.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"CmdOrCtrl+N", "<Control>n"},
      {"CmdOrCtrl+Shift+O", "<Control><Shift>o"},
      {"CmdOrCtrl+,", "<Control>comma"},
      {"CmdOrCtrl+[", "<Control>bracketleft"},
      {"CmdOrCtrl+]", "<Control>bracketright"},
      {"CmdOrCtrl+=", "<Control>equal"},
      {"CmdOrCtrl+-", "<Control>minus"},
      {"CmdOrCtrl+0", "<Control>0"},
      {"F11", "F11"},
      {"Hyper+N", std::nullopt},
      {"CmdOrCtrl+", std::nullopt},
      {"CmdOrCtrl+Tab", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [accelerator, gtk] : cases)
    EXPECT_EQ(gtk_accelerator(accelerator), gtk) << accelerator;
}

TEST(ZoomStep, ClimbsAndDescendsTheLadderAndStaysAtItsEnds) {
  std::vector<double> up;
  // Each result is the next input. Seven steps lead from 1.0 to 3.0, and the eighth shows that the
  // top level repeats instead of running past the end.
  for (double zoom = 1.0; up.size() < 8;) up.push_back(zoom = zoom_step(zoom, ZoomDirection::in));
  EXPECT_EQ(up, (std::vector<double>{1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.0}));
  std::vector<double> down;
  for (double zoom = 1.0; down.size() < 6;)
    down.push_back(zoom = zoom_step(zoom, ZoomDirection::out));
  EXPECT_EQ(down, (std::vector<double>{0.9, 0.8, 0.75, 0.67, 0.5, 0.5}));
  // From every level, and from factors off the ladder: within the tolerance
  // a factor is its level; past it, the neighbour on that side.
  for (std::size_t i = 0; i < zoom_levels.size(); ++i) {
    const double level = zoom_levels[i];
    // At either end the neighbour is the level itself: above 3.0 is 3.0, and below 0.5 is 0.5.
    const double above = zoom_levels[std::min(i + 1, zoom_levels.size() - 1)];
    const double below = zoom_levels[i == 0 ? 0 : i - 1];
    EXPECT_EQ(zoom_step(level + 5e-10, ZoomDirection::in), above) << level;
    EXPECT_EQ(zoom_step(level - 5e-10, ZoomDirection::out), below) << level;
    EXPECT_EQ(zoom_step(level, ZoomDirection::reset), 1.0);
  }
  // 1.3 lies between the levels 1.25 and 1.5, so a step goes to the nearer one in its direction. A
  // factor beyond the ladder comes back to its end first: 7.0 zoomed out gives 3.0, not 2.5.
  EXPECT_EQ(zoom_step(1.3, ZoomDirection::in), 1.5);
  EXPECT_EQ(zoom_step(1.3, ZoomDirection::out), 1.25);
  EXPECT_EQ(zoom_step(7.0, ZoomDirection::out), 3.0);
  EXPECT_EQ(zoom_step(0.1, ZoomDirection::in), 0.5);
}

TEST(Autostart, TheEntryStartsTheProgramOnlyWhenPresentShownAndReadable) {
  // The cases that append a line need this text to end in a newline with [Desktop Entry] as its
  // last group; otherwise the added key would not count. The [Other] case shows the reverse:
  // Hidden=true under another group leaves the entry on.
  const std::string written =
      autostart_entry("/home/me/.local/opt/kestrow-desktop/bin/kestrow-desktop");
  const std::vector<std::pair<std::optional<std::string>, LoginItemState>> cases{
      {std::nullopt, LoginItemState::off},
      {written, LoginItemState::on},
      {written + "Hidden=true\n", LoginItemState::off},
      {written + "X-GNOME-Autostart-enabled=false\n", LoginItemState::off},
      {"[Desktop Entry]\nExec=x\n\n# a comment\n[Other]\nHidden=true\n", LoginItemState::on},
      {"", LoginItemState::off},
      {"[Desktop Entry]\nType=Application\n", LoginItemState::off},  // nothing to start
      {"Exec=x\n", LoginItemState::off},                             // no group
      {"[Desktop Entry]\nExec=x\nthis is not a key\n", LoginItemState::off},
      {std::string("\x89PNG\r\n\x1a\n", 8), LoginItemState::off},
  };
  // A missing entry prints as "(missing)", which tells it apart from the empty one in a failure
  // message.
  for (const auto& [entry, state] : cases)
    EXPECT_EQ(login_item_state(entry), state) << entry.value_or("(missing)");
}

TEST(Autostart, ExecQuotesAnyPathAsDesktopEntriesAsk) {
  // Two layers of escaping apply in turn. Quoting puts a backslash before a quote, dollar,
  // backtick or backslash, then the string layer doubles every backslash: one backslash becomes
  // two, then four, and a quote ends up behind two. A percent sign is doubled, since a single one
  // starts a field code, and a newline passes only the string layer, as \n.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/opt/kestrow/bin/kestrow-desktop", R"("/opt/kestrow/bin/kestrow-desktop")"},
      {"/home/a b/k", R"("/home/a b/k")"},
      {R"(/x/"q"/$HOME/`id`/50%/k)", R"("/x/\\"q\\"/\\$HOME/\\`id\\`/50%%/k")"},
      {R"(/back\slash)", R"("/back\\\\slash")"},
      {"/new\nline", R"("/new\nline")"},
  };
  for (const auto& [path, exec] : cases) EXPECT_EQ(exec_argument(path), exec) << path;
  // The newlines around the searched text pin the whole line, so extra characters before the key
  // or after the value would fail.
  EXPECT_NE(autostart_entry("/a b/k").find("\nExec=\"/a b/k\"\n"), std::string::npos);
  // TryExec names the file itself, unquoted, with only a string's escapes.
  EXPECT_NE(autostart_entry("/a b/k").find("\nTryExec=/a b/k\n"), std::string::npos);
  // Here the backslash is doubled and the newline becomes \n, while $ and % stay single because
  // the quoting and field code rules of Exec do not apply.
  EXPECT_NE(autostart_entry("/x/$\\y\nz%").find("\nTryExec=/x/$\\\\y\\nz%\n"), std::string::npos);
}

TEST(ScriptDialogs, APageIsAnsweredAsByAUserWhoSaidNo) {
  // The answer depends on the kind, so one default for all of them would fail either these two
  // checks or the last.
  EXPECT_FALSE(script_dialog_answer(ScriptDialogKind::confirm).confirmed);
  EXPECT_FALSE(script_dialog_answer(ScriptDialogKind::prompt).confirmed);
  // Leaving a page is never held up by a question nobody sees.
  EXPECT_TRUE(script_dialog_answer(ScriptDialogKind::before_unload).confirmed);
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// Only the CmdOrCtrl part changes. Unlike the GTK form, the label keeps the plus signs and the
// capital letter: "Ctrl+Shift+O" against "<Control><Shift>o".
TEST(AcceleratorLabel, NamesControlAsPeopleReadIt) {
  EXPECT_EQ(accelerator_label("CmdOrCtrl+Q"), "Ctrl+Q");
  EXPECT_EQ(accelerator_label("CmdOrCtrl+Shift+O"), "Ctrl+Shift+O");
  EXPECT_EQ(accelerator_label("F11"), "F11");
}

}  // namespace
}  // namespace kestrow
