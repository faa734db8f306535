#include "menu/autostart_entry.h"

#include "config/configuration.h"

namespace kestrow {

namespace {

// Only the end loses a '\r', so a file with "\r\n" line ends reads the same. The result points
// into the caller's text.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

LoginItemState login_item_state(const std::optional<std::string>& entry) {
  if (!entry) return LoginItemState::off;
  std::string_view rest(*entry);
  bool in_main_group = false;
  bool seen_main_group = false;
  bool has_exec = false;
  bool switched_off = false;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = trimmed(rest.substr(0, end));
    // The last line may lack a newline: find then gives npos, substr takes all that is left, and
    // an empty rest ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other group header turns this off again, so an Exec under a later group doesn't count.
      in_main_group = line == "[Desktop Entry]";
      seen_main_group = seen_main_group || in_main_group;
      continue;
    }
    const std::size_t equals = line.find('=');
    // A line that is neither a group, a comment nor a key makes the file
    // unreadable to the desktop, which then starts nothing.
    if (equals == std::string_view::npos) return LoginItemState::off;
    if (!in_main_group) continue;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if (key == "Exec" && !value.empty()) has_exec = true;
    if ((key == "Hidden" && value == "true") ||
        (key == "X-GNOME-Autostart-enabled" && value == "false"))
      switched_off = true;
  }
  return seen_main_group && has_exec && !switched_off ? LoginItemState::on : LoginItemState::off;
}

namespace {

// The escapes of any string value of a desktop entry.
std::string string_value(std::string_view text) {
  std::string value;
  for (char c : text) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

}  // namespace

std::string exec_argument(std::string_view argument) {
  // First the quoting of an Exec argument, then the escapes of any string
  // value, which the desktop undoes first.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return string_value(quoted);
}

std::string autostart_entry(std::string_view executable) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         std::string(configuration::product_name) +
         "\n"
         "Exec=" +
         exec_argument(executable) +
         "\n"
         // An entry left behind by a program that is gone starts nothing.
         "TryExec=" +
         string_value(executable) +
         "\n"
         "Icon=" +
         std::string(configuration::application_id) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace kestrow
