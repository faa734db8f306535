/*
 * Turns the portal's text for a bound shortcut into the menu's glyph notation, builds the portal's
 * object paths and words its failures. For the notation, bound_hotkey_display cuts out the first
 * trigger and keys_of_trigger splits it into modifier flags and one key. When that split fails,
 * the desktop's own text is passed on. Nothing is kept between calls.
 */
#include "menu/global_shortcut.h"

#include <array>
#include <cctype>

#include "menu/action_table.h"

namespace kestrow {

namespace {

// "The sender's unique name with the initial ':' removed and all '.' replaced
// by '_'", as the portal names its request and session objects.
std::string portal_object_path(std::string_view kind, std::string_view unique_name,
                               std::string_view token) {
  // The name needs at least one character after its colon. ":1.42" with kind "request" and token
  // "t1" gives /org/freedesktop/portal/desktop/request/1_42/t1.
  if (unique_name.size() < 2 || unique_name.front() != ':' || token.empty()) return {};
  std::string sender(unique_name.substr(1));
  for (char& character : sender)
    if (character == '.') character = '_';
  std::string path = "/org/freedesktop/portal/desktop/";
  path.append(kind).append("/").append(sender).append("/").append(token);
  return path;
}

// These values index both the held flags and modifier_glyphs, so the two orders must stay the
// same, and modifier_count must stay last to be the size.
enum Modifier : std::size_t { control, alt, shift, super, modifier_count };

// The glyphs in the order the notation writes them.
constexpr std::array<std::string_view, modifier_count> modifier_glyphs = {"⌃", "⌥", "⇧", "⌘"};

std::string lower(std::string_view text) {
  std::string lowered(text);
  // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
  // can have in non-ASCII text.
  for (char& character : lowered)
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  return lowered;
}

// The names desktops give the modifiers: KDE's and GNOME's labels, GTK's
// accelerator names, and the XDG shortcuts syntax the program asks in.
std::optional<Modifier> modifier_named(std::string_view name) {
  const std::string lowered = lower(name);
  for (std::string_view control_name : {"ctrl", "control", "primary", "ctl"})
    if (lowered == control_name) return control;
  for (std::string_view alt_name : {"alt", "option", "mod1"})
    if (lowered == alt_name) return alt;
  if (lowered == "shift") return shift;
  for (std::string_view super_name : {"super", "meta", "logo", "win", "cmd", "command", "mod4"})
    if (lowered == super_name) return super;
  return std::nullopt;
}

std::string_view trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// One trigger read as keys, or nothing when some part of it is no key name.
std::optional<std::string> keys_of_trigger(std::string_view trigger) {
  // Flags instead of a list make order and repeats harmless: "Shift+Ctrl+n" and "Ctrl+Shift+n"
  // both give "⌃⇧N".
  std::array<bool, modifier_count> held{};
  // GTK's accelerator form: "<Control><Alt>n".
  while (trigger.starts_with('<')) {
    std::size_t close = trigger.find('>');
    if (close == std::string_view::npos) return std::nullopt;
    std::optional<Modifier> modifier = modifier_named(trigger.substr(1, close - 1));
    if (!modifier) return std::nullopt;
    held[*modifier] = true;
    trigger.remove_prefix(close + 1);
  }
  // "Ctrl+Alt+N"; a plus key is written "Ctrl++".
  std::string_view key;
  // This has to come before the search for the last plus, which would find an empty key in
  // "Ctrl++". Taking off both signs leaves "Ctrl" for the loop below.
  if (trigger.ends_with("++")) {
    key = "+";
    trigger.remove_suffix(2);
  } else {
    // "Ctrl+Alt+N" splits into the key "N" and the rest "Ctrl+Alt". After the angle-bracket form
    // only "n" is left, so the rest is empty and the loop below is skipped.
    std::size_t last_plus = trigger.rfind('+');
    key = last_plus == std::string_view::npos ? trigger : trigger.substr(last_plus + 1);
    trigger =
        last_plus == std::string_view::npos ? std::string_view() : trigger.substr(0, last_plus);
  }
  while (!trigger.empty()) {
    std::size_t plus = trigger.find('+');
    std::optional<Modifier> modifier = modifier_named(trim(trigger.substr(0, plus)));
    // One unknown part gives up the whole trigger, since showing the remaining keys would name the
    // wrong shortcut.
    if (!modifier) return std::nullopt;
    held[*modifier] = true;
    trigger = plus == std::string_view::npos ? std::string_view() : trigger.substr(plus + 1);
  }
  key = trim(key);
  // Modifiers alone are no shortcut: "Ctrl+Alt" arrives here with "Alt" as its key and is refused.
  if (key.empty() || modifier_named(key)) return std::nullopt;
  std::string display;
  for (std::size_t modifier = 0; modifier < modifier_count; ++modifier)
    if (held[modifier]) display += modifier_glyphs[modifier];
  if (key.size() == 1) {
    display += static_cast<char>(std::toupper(static_cast<unsigned char>(key.front())));
  } else {
    // Key names as people read them: "F9", "Space", "Page_Down".
    std::string name(key);
    name.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(name.front())));
    display += name;
  }
  return display;
}

}  // namespace

std::optional<std::string> bound_hotkey_display(
    const std::optional<std::string>& trigger_description) {
  if (!trigger_description) return std::string(new_task_hotkey.display);
  std::string_view description = trim(*trigger_description);
  if (description.empty()) return std::nullopt;
  // The separator includes the space, so the comma key in "Ctrl+," is not cut off. "Ctrl+Alt+N,
  // F9" gives "⌃⌥N".
  std::string_view first = trim(description.substr(0, description.find(", ")));
  if (std::optional<std::string> keys = keys_of_trigger(first)) return keys;
  // The whole description goes back here, not just its first trigger.
  return std::string(description);
}

std::string portal_request_path(std::string_view unique_name, std::string_view token) {
  return portal_object_path("request", unique_name, token);
}

std::string portal_session_path(std::string_view unique_name, std::string_view token) {
  return portal_object_path("session", unique_name, token);
}

std::string portal_response_error(std::uint32_t response) {
  switch (response) {
    case 0:
      return {};
    case 1:
      return "the desktop's portal says the binding was cancelled";
    default:
      return "the desktop's portal ended the binding (response " + std::to_string(response) + ")";
  }
}

std::string hotkey_failure_reason(const std::optional<std::string>& x11_grab_error,
                                  const std::string& portal_error) {
  // A grab error wins by being present, even when its text is empty.
  return x11_grab_error ? *x11_grab_error : portal_error;
}

}  // namespace kestrow
