#include "menu/accelerator.h"

#include <utility>

namespace kestrow {

namespace {

// Control here, Command on the desktops that have one.
constexpr std::string_view command_or_control = "CmdOrCtrl";

std::optional<std::string_view> gtk_modifier(std::string_view modifier) {
  if (modifier == command_or_control || modifier == "Ctrl" || modifier == "Control")
    return "<Control>";
  if (modifier == "Shift") return "<Shift>";
  if (modifier == "Alt") return "<Alt>";
  if (modifier == "Super") return "<Super>";
  return std::nullopt;
}

// GTK names keys by their X keysym names; letters are the lower-case ones,
// since Shift is a modifier of its own.
std::optional<std::string> gtk_key(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> punctuation[] = {
      {",", "comma"}, {"[", "bracketleft"}, {"]", "bracketright"}, {"=", "equal"},
      {"-", "minus"}, {".", "period"},      {"/", "slash"},        {";", "semicolon"},
  };
  for (const auto& [character, name] : punctuation)
    if (key == character) return std::string(name);
  if (key.size() == 1) {
    const char c = key[0];
    if (c >= 'A' && c <= 'Z') return std::string(1, static_cast<char>(c - 'A' + 'a'));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return std::string(1, c);
    return std::nullopt;
  }
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    for (char c : key.substr(1))
      if (c < '0' || c > '9') return std::nullopt;
    return std::string(key);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> gtk_accelerator(std::string_view accelerator) {
  std::string modifiers;
  for (;;) {
    // The key itself may be "+" only as the last character after a "+".
    const std::size_t plus = accelerator.find('+', 1);
    if (plus == std::string_view::npos) break;
    auto modifier = gtk_modifier(accelerator.substr(0, plus));
    if (!modifier) return std::nullopt;
    modifiers += *modifier;
    accelerator.remove_prefix(plus + 1);
  }
  auto key = gtk_key(accelerator);
  if (!key) return std::nullopt;
  return modifiers + *key;
}

std::string accelerator_label(std::string_view accelerator) {
  if (accelerator.starts_with(command_or_control))
    return "Ctrl" + std::string(accelerator.substr(command_or_control.size()));
  return std::string(accelerator);
}

}  // namespace kestrow
