#pragma once

namespace kestrow {

struct Desktop;

// A click on one of the program's notifications brings the main window
// forward and tells the main page which page to show.
void install_notification_tap_handler(Desktop& desktop);

}  // namespace kestrow
