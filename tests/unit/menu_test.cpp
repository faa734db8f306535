#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/zoom_ladder.h"
#include "menu/accelerator.h"
#include "menu/autostart_entry.h"
#include "menu/menu_tree.h"
#include "web/page_scripts.h"

namespace kestrow {
namespace {

// One line per entry: "id|label|accelerator" for the program's items,
// "check id|label", "standard <action>|label|accelerator", "-" for a separator.
std::vector<std::string> describe(const Submenu& submenu) {
  std::vector<std::string> lines;
  for (const MenuEntry& entry : submenu.entries) {
    if (const auto* item = std::get_if<MenuItem>(&entry)) {
      lines.push_back(std::string(item->id) + "|" + std::string(item->label) + "|" +
                      std::string(item->accelerator));
    } else if (const auto* check = std::get_if<MenuCheckItem>(&entry)) {
      lines.push_back("check " + std::string(check->id) + "|" + std::string(check->label));
    } else if (const auto* standard = std::get_if<MenuStandardItem>(&entry)) {
      const StandardItemFacts facts = standard_item_facts(standard->kind);
      lines.push_back("standard " + std::string(facts.action) + "|" + facts.label + "|" +
                      std::string(facts.accelerator));
    } else {
      lines.push_back("-");
    }
  }
  return lines;
}

TEST(Menu, HasTheSixSubmenusWithEveryEntryInOrder) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
      {"kestrow",
       {"standard about|About kestrow|", "check-updates|Check for Updates…|", "-",
        "settings|Settings…|CmdOrCtrl+,", "change-server|Change Server…|",
        "check open-at-login|Open at Login", "-", "standard hide|Hide kestrow|", "-",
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

TEST(Menu, EveryCommandHasExactlyOneItemAndEveryAcceleratorReadsAsAKey) {
  std::vector<int> items_per_command(15, 0);
  for (const Submenu& submenu : menu_tree())
    for (const MenuEntry& entry : submenu.entries) {
      std::string accelerator;
      if (const auto* item = std::get_if<MenuItem>(&entry)) {
        ++items_per_command.at(static_cast<std::size_t>(item->command));
        accelerator = item->accelerator;
      } else if (const auto* check = std::get_if<MenuCheckItem>(&entry)) {
        ++items_per_command.at(static_cast<std::size_t>(check->command));
      } else if (const auto* standard = std::get_if<MenuStandardItem>(&entry)) {
        accelerator = standard_item_facts(standard->kind).accelerator;
      }
      if (!accelerator.empty()) {
        EXPECT_TRUE(gtk_accelerator(accelerator)) << accelerator;
      }
    }
  EXPECT_EQ(items_per_command, std::vector<int>(15, 1));
}

TEST(Menu, AcceleratorsAreWrittenAsGtkReadsThem) {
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
    const double above = zoom_levels[std::min(i + 1, zoom_levels.size() - 1)];
    const double below = zoom_levels[i == 0 ? 0 : i - 1];
    EXPECT_EQ(zoom_step(level + 5e-10, ZoomDirection::in), above) << level;
    EXPECT_EQ(zoom_step(level - 5e-10, ZoomDirection::out), below) << level;
    EXPECT_EQ(zoom_step(level, ZoomDirection::reset), 1.0);
  }
  EXPECT_EQ(zoom_step(1.3, ZoomDirection::in), 1.5);
  EXPECT_EQ(zoom_step(1.3, ZoomDirection::out), 1.25);
  EXPECT_EQ(zoom_step(7.0, ZoomDirection::out), 3.0);
  EXPECT_EQ(zoom_step(0.1, ZoomDirection::in), 0.5);
}

TEST(Autostart, TheEntryStartsTheProgramOnlyWhenPresentShownAndReadable) {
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
  for (const auto& [entry, state] : cases)
    EXPECT_EQ(login_item_state(entry), state) << entry.value_or("(missing)");
}

TEST(Autostart, ExecQuotesAnyPathAsDesktopEntriesAsk) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/opt/kestrow/bin/kestrow-desktop", R"("/opt/kestrow/bin/kestrow-desktop")"},
      {"/home/a b/k", R"("/home/a b/k")"},
      {R"(/x/"q"/$HOME/`id`/50%/k)", R"("/x/\\"q\\"/\\$HOME/\\`id\\`/50%%/k")"},
      {R"(/back\slash)", R"("/back\\\\slash")"},
      {"/new\nline", R"("/new\nline")"},
  };
  for (const auto& [path, exec] : cases) EXPECT_EQ(exec_argument(path), exec) << path;
  EXPECT_NE(autostart_entry("/a b/k").find("\nExec=\"/a b/k\"\n"), std::string::npos);
}

TEST(ScriptDialogs, APageIsAnsweredAsByAUserWhoSaidNo) {
  EXPECT_FALSE(script_dialog_answer(ScriptDialogKind::confirm).confirmed);
  EXPECT_FALSE(script_dialog_answer(ScriptDialogKind::prompt).confirmed);
  // Leaving a page is never held up by a question nobody sees.
  EXPECT_TRUE(script_dialog_answer(ScriptDialogKind::before_unload).confirmed);
}

}  // namespace
}  // namespace kestrow
