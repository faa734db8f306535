#pragma once

namespace kestrow {

struct Desktop;

// Watches the main window's first load: when no page of the server has begun
// to load 6 seconds after start, the main window shows the page that says the
// server isn't answering and keeps retrying. Runs once, on the main thread.
void watch_first_load(Desktop& desktop);

// When the network comes back or the machine wakes, the unreachable page
// tries again at once, and a main window whose first load got no answer
// loads it again rather than stay blank.
void retry_when_the_network_returns(Desktop& desktop);

}  // namespace kestrow
