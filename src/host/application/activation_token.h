#pragma once

// Activation tokens as they travel between the desktop, the launches of the
// program and its windows. A launcher hands a token to the program it starts
// (in the environment); a later launch hands its own to the running program
// (GApplication's platform data); a window presented with it is raised and
// focused by a compositor that prevents focus stealing.

#include <optional>
#include <string>

#include "platform/gobject_ptr.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;

namespace kestrow::host {

struct ActivationTokens {
  // The token this process was launched with: a later launch hands it on to
  // the running program, and the running program's first window uses it.
  std::optional<std::string> of_launch;
  // The token of the launch or activation being handled right now; set only
  // while it is handled.
  std::optional<std::string> of_activation;
};

// Takes the token this process was launched with out of the environment, so
// that nothing the program starts inherits it. Called before the toolkit
// starts, which would take the startup-notification id for itself.
std::optional<std::string> take_launch_activation_token();

// A GtkApplication that hands `tokens->of_launch` on when this process is a
// later launch, and keeps `tokens->of_activation` while it handles one.
// `tokens` is borrowed and must outlive the application.
platform::GObjectPtr<GtkApplication> make_gtk_application(const std::string& application_id,
                                                          int flags, ActivationTokens* tokens);

// Presents `window` so that the compositor may raise and focus it: with the
// token on Wayland; on X11 the toolkit already uses the startup id of the
// activation it handles.
void present_with_token(GtkWindow* window, const std::optional<std::string>& token);

}  // namespace kestrow::host
