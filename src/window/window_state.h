#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// What the program remembers of a window between runs, by window label.
// Sizes are the window's inner size, positions its frame's top-left corner.
struct WindowState {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool fullscreen = false;
  bool decorations = true;
  bool visible = true;
};

using WindowStates = std::map<std::string, WindowState, std::less<>>;

inline constexpr std::string_view window_state_file_name = ".window-state.json";

// A damaged file, or a window entry of the wrong shape, reads as nothing
// remembered: the window then opens at its first-run size.
WindowStates parse_window_states(std::string_view text);
std::string serialize_window_states(const WindowStates& states);

// What to remember of a window that reports `current` when the program last
// remembered `remembered` of it. An unmapped window reports no real geometry,
// and while maximised or in full screen its size is the screen's: the
// geometry to come back to is then the last one the user gave the window,
// and only the window's kind of state (maximised, full screen, decorations,
// visible) is taken from `current`. With nothing remembered yet, `current` is
// all there is. Where the desktop tells no program where its windows are
// (Wayland), `position_known` is false: the position last remembered (from a
// run on X11, say) stays, and the compositor places the window meanwhile.
WindowState merge_window_state(const std::optional<WindowState>& remembered,
                               const WindowState& current, bool mapped, bool position_known = true);

// The state to apply when a window is built. A window is never restored
// hidden: a main window saved hidden would start a program with nothing on
// screen and no way back.
WindowState state_to_restore(WindowState saved);

}  // namespace kestrow
