#pragma once

// Open at Login is an XDG autostart entry, the file the desktop reads at
// login to start programs. The entry's presence is the only record: the
// program keeps no setting of its own for it.

#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// Whether the program starts at login. (Desktops here never hold an entry
// back for the user's approval, so there is no state for that.)
enum class LoginItemState {
  on,
  off,
  // The program cannot find its own executable, so it cannot name it.
  unavailable,
};

// The state an autostart entry with these contents gives, or none: an entry
// that is missing, hidden, switched off or not a desktop entry starts
// nothing at login.
LoginItemState login_item_state(const std::optional<std::string>& entry);

// The entry that starts `executable` at login, and nothing once that file is
// gone (its TryExec names it); the path is quoted as the desktop entry
// format requires, so any path works.
std::string autostart_entry(std::string_view executable);

// The quoted form of one argument of an Exec line.
std::string exec_argument(std::string_view argument);

}  // namespace kestrow
