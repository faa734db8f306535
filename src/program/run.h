#pragma once

#include <optional>
#include <string>
#include <tl/expected.hpp>
#include <vector>

namespace kestrow {

struct Desktop;

// The program's entry: builds the application and runs its event loop until
// the user quits. Returns the process's exit status.
int run(int argc, char** argv);

// Once, when the event loop is ready, with the links the program was
// launched with. An error ends start-up.
tl::expected<void, std::string> setup(Desktop& desktop, std::vector<std::string> launch_uris);

// Brings the main window to the user: unminimised, shown and focused, with
// the activation token of the user's request (a notification's click, the
// hotkey) or else of the launch or activation being handled, so that a
// compositor that prevents focus stealing raises it. Never fails; a missing
// main window is left alone.
void bring_main_forward(Desktop& desktop,
                        const std::optional<std::string>& activation_token = std::nullopt);

}  // namespace kestrow
