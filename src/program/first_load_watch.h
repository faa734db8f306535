#pragma once

#include "host/window/web_window.h"

namespace kestrow {

struct Desktop;

// Watches the main window's first load: when no page of the server has begun
// to load 6 seconds after start, the main window shows the page that says the
// server isn't answering and keeps retrying. Runs once, on the main thread.
void watch_first_load(Desktop& desktop);

// The server asks for a password before its first page: the engine's prompt
// stays until the person answers (the watch doesn't replace it); one the
// engine takes back (the load failed) leaves the unreachable page.
void first_load_asks_for_password(Desktop& desktop, host::WebWindow& main, host::SignInEvent event);

// The first page committed: true when it is the server's refusal after its
// sign-in prompt (the person cancelled it), which then gives way to the page
// saying the server wants a password.
bool first_load_refused_sign_in(Desktop& desktop, host::WebWindow& main);

// When the network comes back or the machine wakes, the unreachable page
// tries again at once, and a main window whose first load got no answer
// loads it again rather than stay blank.
void retry_when_the_network_returns(Desktop& desktop);

}  // namespace kestrow
