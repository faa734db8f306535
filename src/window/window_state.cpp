/*
 * Converts window states to and from JSON text and decides what is remembered of a window and what
 * is restored. Parsing judges each entry by itself, so a bad one is dropped while the others stay.
 * Merging chooses between the current and the remembered geometry, and restoring overrides
 * visibility alone.
 */
#include "window/window_state.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrow {

namespace {

std::optional<int> int_member(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  // A number written as 800.0 is a float to the parser and is refused as well.
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  // Read wider than int so that the range test comes before narrowing: 3000000000 gives nullopt,
  // not a wrapped number.
  auto value = found->get<std::int64_t>();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(value);
}

std::optional<bool> bool_member(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

std::optional<WindowState> parse_one(const nlohmann::json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto x = int_member(entry, "x"), y = int_member(entry, "y");
  auto width = int_member(entry, "width"), height = int_member(entry, "height");
  auto maximized = bool_member(entry, "maximized"), fullscreen = bool_member(entry, "fullscreen");
  auto decorations = bool_member(entry, "decorations"), visible = bool_member(entry, "visible");
  // One missing or mistyped member discards the whole entry; the struct's defaults do not fill the
  // gap.
  if (!x || !y || !width || !height || !maximized || !fullscreen || !decorations || !visible)
    return std::nullopt;
  if (*width <= 0 || *height <= 0) return std::nullopt;
  return WindowState{*x, *y, *width, *height, *maximized, *fullscreen, *decorations, *visible};
}

}  // namespace

WindowStates parse_window_states(std::string_view text) {
  // With exceptions off, malformed text gives a discarded value, which is not an object, so the
  // result is an empty map.
  auto document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  WindowStates states;
  if (!document.is_object()) return states;
  for (const auto& [label, entry] : document.items()) {
    if (auto state = parse_one(entry)) states.emplace(label, *state);
  }
  return states;
}

std::string serialize_window_states(const WindowStates& states) {
  // The ordered type writes the members in the sequence given here instead of sorting them by
  // name.
  auto document = nlohmann::ordered_json::object();
  for (const auto& [label, state] : states) {
    document[label] = {{"x", state.x},
                       {"y", state.y},
                       {"width", state.width},
                       {"height", state.height},
                       {"maximized", state.maximized},
                       {"fullscreen", state.fullscreen},
                       {"decorations", state.decorations},
                       {"visible", state.visible}};
  }
  return document.dump(2);
}

WindowState merge_window_state(const std::optional<WindowState>& remembered,
                               const WindowState& current, bool mapped, bool position_known) {
  const bool geometry_is_the_users = mapped && !current.maximized && !current.fullscreen;
  if (!remembered || geometry_is_the_users) {
    WindowState merged = current;
    if (!position_known) {
      // The size is still the current one; only the position is carried over, or set to 0, 0 when
      // nothing is remembered.
      merged.x = remembered ? remembered->x : 0;
      merged.y = remembered ? remembered->y : 0;
    }
    return merged;
  }
  // A window remembered at 800 by 600 and now maximised at 1920 by 1080 keeps 800 by 600 and gains
  // the maximised flag.
  WindowState merged = *remembered;
  merged.maximized = current.maximized;
  merged.fullscreen = current.fullscreen;
  merged.decorations = current.decorations;
  merged.visible = current.visible;
  return merged;
}

WindowState state_to_restore(WindowState saved) {
  saved.visible = true;
  return saved;
}

}  // namespace kestrow
