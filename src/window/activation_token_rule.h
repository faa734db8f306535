#pragma once

// The token with which a window may come forward on a desktop that prevents
// focus stealing (xdg-activation on Wayland, startup notification on X11):
// the desktop hands one to what it starts or activates for the user, and only
// a window presented with it is raised and focused instead of merely marked
// as wanting attention.

#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// The variables a launcher sets for the program it starts: the Wayland
// activation token, and the older startup-notification id, which desktops set
// to the same token.
inline constexpr std::string_view activation_token_variable = "XDG_ACTIVATION_TOKEN";
inline constexpr std::string_view startup_id_variable = "DESKTOP_STARTUP_ID";

// The names under which a later launch hands its token to the running
// program (GApplication's platform data), in the same order.
inline constexpr std::string_view activation_token_platform_key = "activation-token";
inline constexpr std::string_view startup_id_platform_key = "desktop-startup-id";

// The token a launch or an activation carries: the activation token when
// there is one, else the startup-notification id. Empty values are none.
std::optional<std::string> carried_activation_token(
    std::optional<std::string_view> activation_token, std::optional<std::string_view> startup_id);

// The token to bring the main window forward with: the one the request came
// with (a notification's action, the portal's shortcut), else the one of the
// launch or activation the program is handling now, else none.
std::optional<std::string> forward_activation_token(
    const std::optional<std::string>& with_request,
    const std::optional<std::string>& of_activation);

}  // namespace kestrow
