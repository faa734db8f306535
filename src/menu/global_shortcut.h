#pragma once

// The New Task hotkey (its row is in action_table.h) as the desktop portal's
// GlobalShortcuts interface binds it (on Wayland, where no program may grab
// keys for itself), and how the program reports a hotkey it could not get.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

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
// notation of the hotkey's `display`, so that the web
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
