#pragma once

// A page that stops answering: the engine sees it when the page process keeps
// an input event (a key press) waiting. After a while the program asks the
// user whether to wait for it or reload it; it never decides alone.

#include <chrono>

#include "window/message_dialog_text.h"

namespace kestrow {

// How long a page may stay unresponsive before the program asks the user.
inline constexpr std::chrono::seconds unresponsive_page_patience{10};

// The question: its first button reloads the page, the second (the default,
// also the answer of a dialog closed without one) waits.
MessageDialog unresponsive_page_dialog();

}  // namespace kestrow
