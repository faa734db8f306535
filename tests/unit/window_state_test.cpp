/*
 * Checks what is remembered of a window between runs: merging its current state into the
 * remembered one, writing and reading the states as JSON, and choosing the state to restore. The
 * cases are built as altered copies of one base state and compared field by field, so a wrong flag
 * fails a case just as a wrong position does.
 */
#include "window/window_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrow {
namespace {

// The base state of the tests. Its values are neither zero nor screen-sized, so a result shows
// whether a number came from here or from the current state.
constexpr WindowState placed{.x = 150,
                             .y = 90,
                             .width = 1000,
                             .height = 700,
                             .maximized = false,
                             .fullscreen = false,
                             .decorations = true,
                             .visible = true};

// Compares the flags as well as the geometry, since a merge may take the two from different
// states.
bool same(const WindowState& a, const WindowState& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
         a.maximized == b.maximized && a.fullscreen == b.fullscreen &&
         a.decorations == b.decorations && a.visible == b.visible;
}

// The state is taken by value and the change is applied to that copy, so the base is never altered
// and can be used again. The change has to take its argument by reference, or its edits would be
// lost.
WindowState with(WindowState state, auto change) {
  change(state);
  return state;
}

// Screen-sized geometry stands for what a window reports while maximised or in full screen. If it
// were remembered, leaving that mode after a restart would have no normal size to go back to. So a
// remembered 150,90 1000x700 merged with a maximised 0,0 1920x1080 keeps its numbers and gains
// only the flag.
TEST(MergeWindowState, KeepsTheGeometryTheUserGaveTheWindow) {
  const WindowState screen_sized = with(placed, [](WindowState& s) {
    s.x = 0;
    s.y = 0;
    s.width = 1920;
    s.height = 1080;
  });
  struct Case {
    const char* what;
    std::optional<WindowState> remembered;
    WindowState current;
    // Whether the window is on screen. When it is false, the remembered geometry wins over the
    // current one, but with nothing remembered the current state is taken whole.
    bool mapped;
    WindowState expected;
  };
  const std::vector<Case> cases = {
      {"nothing remembered yet: what it shows", std::nullopt, screen_sized, false, screen_sized},
      {"moved and resized while shown: the new geometry", placed,
       with(placed, [](WindowState& s) { s.x = 10, s.width = 800; }), true,
       with(placed, [](WindowState& s) { s.x = 10, s.width = 800; })},
      {"maximised: the old geometry, maximised", placed,
       with(screen_sized, [](WindowState& s) { s.maximized = true; }), true,
       with(placed, [](WindowState& s) { s.maximized = true; })},
      {"in full screen: the old geometry, full screen", placed,
       with(screen_sized, [](WindowState& s) { s.fullscreen = true; }), true,
       with(placed, [](WindowState& s) { s.fullscreen = true; })},
      {"hidden (unmapped): the old geometry, hidden", placed,
       with(screen_sized, [](WindowState& s) { s.visible = false; }), false,
       with(placed, [](WindowState& s) { s.visible = false; })},
      {"back from maximised: the geometry it shows again",
       with(placed, [](WindowState& s) { s.maximized = true; }),
       with(placed, [](WindowState& s) { s.y = 40; }), true,
       with(placed, [](WindowState& s) { s.y = 40; })},
      {"decorations follow the window even when the geometry does not", placed,
       with(screen_sized, [](WindowState& s) { s.maximized = true, s.decorations = false; }), true,
       with(placed, [](WindowState& s) { s.maximized = true, s.decorations = false; })},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same(merge_window_state(c.remembered, c.current, c.mapped), c.expected)) << c.what;
  }
}

// Size and position are merged separately here: 150,90 1000x700 remembered and 0,0 800x700
// reported give 150,90 800x700. With nothing remembered, even a reported 37,12 is dropped for 0,0.
TEST(MergeWindowState, WhereTheDesktopTellsNoPositionTheRememberedOneStays) {
  // A Wayland compositor reports every window at 0, 0.
  const WindowState reported =
      with(placed, [](WindowState& s) { s.x = 0, s.y = 0, s.width = 800; });
  struct Case {
    const char* what;
    std::optional<WindowState> remembered;
    WindowState current;
    bool mapped;
    WindowState expected;
  };
  const std::vector<Case> cases = {
      {"resized while shown: the new size at the old position", placed, reported, true,
       with(placed, [](WindowState& s) { s.width = 800; })},
      {"nothing remembered: the size, no position", std::nullopt,
       with(placed, [](WindowState& s) { s.x = 37, s.y = 12; }), true,
       with(placed, [](WindowState& s) { s.x = 0, s.y = 0; })},
      {"maximised: the old geometry, maximised", placed,
       with(reported, [](WindowState& s) { s.maximized = true; }), true,
       with(placed, [](WindowState& s) { s.maximized = true; })},
  };
  for (const Case& c : cases) {
    // The final false says that the reported position means nothing. The test above leaves this
    // argument out, and there a reported position is accepted.
    EXPECT_TRUE(same(merge_window_state(c.remembered, c.current, c.mapped, false), c.expected))
        << c.what;
  }
}

TEST(WindowStates, ReadBackWhatTheyWrite) {
  // The second entry has a negative x, as a window partly off the left edge would, and a flag that
  // differs from the base, so both must survive the text form.
  const WindowStates states = {
      {"main", placed},
      {"viewer-3", with(placed, [](WindowState& s) { s.x = -20, s.fullscreen = true; })}};
  const WindowStates read = parse_window_states(serialize_window_states(states));
  // Stops the test when an entry is missing, since at() would throw on its key.
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(same(read.at("main"), states.at("main")));
  EXPECT_TRUE(same(read.at("viewer-3"), states.at("viewer-3")));
}

TEST(WindowStates, DamagedFilesAndWrongShapesRememberNothing) {
  // A complete entry without its name or the enclosing object, so that the cases can wrap it well
  // or badly.
  const std::string good = R"({"x": 1, "y": 2, "width": 300, "height": 200, "maximized": false, )"
                           R"("fullscreen": false, "decorations": true, "visible": true})";
  struct Case {
    std::string text;
    std::size_t remembered;
  };
  // Text that is not a whole JSON object yields nothing, but inside one each entry stands alone:
  // the incomplete server entry is dropped and main is kept. An entry also goes when one field is
  // wrong, such as a width of 0, a fractional x or a string for a flag. The x of 4294967296 is 2
  // to the power 32, which a 32-bit int cannot hold; cut down to one it would pass as 0.
  const std::vector<Case> cases = {
      {"", 0},
      {"[]", 0},
      {R"({"main": )" + good, 0},
      {R"({"main": )" + good + "}", 1},
      {R"({"main": )" + good + R"(, "server": {"x": 1}})", 1},
      {R"({"main": {"x": 1, "y": 2, "width": 0, "height": 200, "maximized": false, )"
       R"("fullscreen": false, "decorations": true, "visible": true}})",
       0},
      {R"({"main": {"x": 1.5, "y": 2, "width": 300, "height": 200, "maximized": false, )"
       R"("fullscreen": false, "decorations": true, "visible": true}})",
       0},
      {R"({"main": {"x": 1, "y": 2, "width": 300, "height": 200, "maximized": "no", )"
       R"("fullscreen": false, "decorations": true, "visible": true}})",
       0},
      {R"({"main": {"x": 4294967296, "y": 2, "width": 300, "height": 200, "maximized": false, )"
       R"("fullscreen": false, "decorations": true, "visible": true}})",
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_window_states(c.text).size(), c.remembered) << c.text;
}

// A window restored hidden might give the user nothing to bring it back with, so visible is turned
// on and the other compared fields stay as saved.
TEST(StateToRestore, NeverRestoresAWindowHidden) {
  const WindowState hidden = with(placed, [](WindowState& s) { s.visible = false; });
  EXPECT_TRUE(same(state_to_restore(hidden), placed));
}

}  // namespace
}  // namespace kestrow
