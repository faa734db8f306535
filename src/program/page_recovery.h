#pragma once

#include "host/window/web_window.h"
#include "web/page_crash.h"

namespace kestrow {

struct Desktop;

// Adds to a content window's handlers what it does when the process behind
// its page ends (reload, or for the main window the unreachable page once
// the page keeps ending it) or stops answering (a question to the user after
// a while, which goes away by itself when the page answers again).
void recover_pages(Desktop& desktop, CrashedWindow window, host::WebWindowHandlers& handlers);

}  // namespace kestrow
