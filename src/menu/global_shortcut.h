#pragma once

// The New Task hotkey as the desktop portal's GlobalShortcuts interface binds
// it (on Wayland, where no program may grab keys for itself), and how the
// program reports a hotkey it could not get.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

struct GlobalShortcut {
  // The shortcut's id in the portal session, which its Activated signal names.
  std::string_view id;
  // What the desktop shows when it asks the user to confirm the binding, and
  // in its own list of shortcuts: it must tell what pressing it does.
  std::string_view description;
  // Control+Alt+Super+N in the portal's trigger syntax (XDG shortcuts: the
  // modifiers CTRL, ALT, LOGO and a key name). The desktop may choose another.
  std::string_view preferred_trigger;
};

inline constexpr GlobalShortcut new_task_shortcut{
    .id = "new-task",
    .description = "Bring kestrow forward and start a new task",
    .preferred_trigger = "CTRL+ALT+LOGO+n",
};

// How long the program waits for the portal to bind the shortcut before it
// says the hotkey is taken. Start-up never waits for it; only the message and
// `attach`'s answer do.
inline constexpr int portal_answer_timeout_seconds = 25;

// The object path of the Request (or Session) object the portal makes for a
// call from the connection `unique_name` (":1.42") with this token: the caller
// subscribes to its Response signal before calling, so that no answer is lost.
// Empty when the unique name is not one.
std::string portal_request_path(std::string_view unique_name, std::string_view token);
std::string portal_session_path(std::string_view unique_name, std::string_view token);

// The error text of a portal Response that is not a success (0).
std::string portal_response_error(std::uint32_t response);

// How `attach` shows the keys the portal bound for the hotkey, in the
// notation of the keys the program asks for ("⌃⌥⌘N": ⌃ Control, ⌥ Alt, ⇧
// Shift, ⌘ Super, in that order, then the key), so that the web
// application's keyboard-shortcuts sheet names the keys that work.
// `trigger_description` is the portal's own text for the keys, free text for
// people ("Ctrl+Alt+Meta+N", "<Control><Alt>n", "CTRL+ALT+LOGO+n"; several
// triggers separated by ", ", of which the first is shown):
// - absent (the portal says nothing of them): the keys asked for;
// - blank: no keys are bound, so there is no hotkey (nothing);
// - a text the program cannot read as keys: that text as the desktop wrote it,
//   which is still the truth about the keys.
std::optional<std::string> bound_hotkey_display(
    const std::optional<std::string>& trigger_description);

// The reason the "taken" line gives when neither the X11 grab nor the portal
// got the hotkey: on an X11 display the grab's own error (another program
// holds the keys there), elsewhere the portal's.
std::string hotkey_failure_reason(const std::optional<std::string>& x11_grab_error,
                                  const std::string& portal_error);

}  // namespace kestrow
