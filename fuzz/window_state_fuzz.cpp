// libFuzzer target for the window-state file reader, parse_window_states:
// .window-state.json is anyone's who can write the user's data folder.
//
// Every window read back has a size the window can take; the states write
// back to text that reads as the very same states, and writing those again
// gives the same text. No window is ever restored hidden.

#include <cstddef>
#include <cstdint>
#include <string>

#include "invariant.h"
#include "window/window_state.h"

namespace {

using kestrow::WindowState;
using kestrow::fuzz::require;

bool same(const WindowState& a, const WindowState& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
         a.maximized == b.maximized && a.fullscreen == b.fullscreen &&
         a.decorations == b.decorations && a.visible == b.visible;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrow;
  const WindowStates states = parse_window_states(fuzz::text_of(data, size));
  for (const auto& [label, state] : states) {
    require(state.width > 0 && state.height > 0, "a window of no size", label);
    require(state_to_restore(state).visible, "a window restored hidden", label);
  }

  const std::string written = serialize_window_states(states);
  const WindowStates again = parse_window_states(written);
  require(again.size() == states.size(), "the states write back as text with other windows",
          written);
  for (const auto& [label, state] : states) {
    const auto found = again.find(label);
    require(found != again.end() && same(found->second, state),
            "a window's state writes back as another", label);
  }
  require(serialize_window_states(again) == written,
          "writing the states read back gives other text", written);
  return 0;
}
