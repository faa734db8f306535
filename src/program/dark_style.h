#pragma once

// The desktop's dark style: the program follows the colour scheme the
// desktop's settings portal reports, at start and while it runs.

namespace kestrow {

struct Desktop;

// Asks the portal and returns at once; every answer and change from then on
// makes GTK prefer its theme's dark variant or not, and paints the main
// window's background to match. Without a portal, the theme decides alone.
void follow_desktop_colour_scheme(Desktop& desktop);

// Before the main window first shows: waits briefly for the portal's first
// answer, so that a dark desktop gets no light flash.
void await_desktop_colour_scheme(Desktop& desktop);

}  // namespace kestrow
