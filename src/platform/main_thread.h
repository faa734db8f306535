#pragma once

#include <functional>

namespace kestrow::platform {

// Runs `work` on the main thread's event loop: at once when called on the
// main thread with the loop running, otherwise at the loop's next turn (or
// never, once the loop has ended). This is the only way worker threads reach
// windows, web views and dialogs.
void run_on_main_thread(std::function<void()> work);

}  // namespace kestrow::platform
