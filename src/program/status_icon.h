#pragma once

// The status icon, where the desktop's panel shows one, and what stands in
// for it where none does: the program's presence once its window is closed,
// as the Dock icon of a running program is on the platform it was first
// written for.

#include <cstdint>

namespace kestrow {

struct Desktop;

// Puts the status icon up and follows the desktop's watcher from now on.
// Called once the main window's first page has been asked for.
void start_status_icon(Desktop& desktop);

// The web application set the badge; the icon's tooltip carries the count.
void show_badge_on_status_icon(Desktop& desktop, std::uint32_t count);
// A notification was shown: while the main window hasn't had the focus
// since, the icon asks for attention.
void notification_unread(Desktop& desktop);
// The main window got the focus: its notifications count as seen.
void main_window_seen(Desktop& desktop);

// The main window was closed and hides. With no status icon shown, the
// first time for this user (the data directory records it) that the desktop
// has a notification service, a notification says that the program keeps
// running and how to quit it.
void main_window_closed(Desktop& desktop);

}  // namespace kestrow
