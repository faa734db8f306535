#pragma once

// Open at Login: the desktop's autostart entry for the program, its state
// shown as the check mark of the menu's "Open at Login".

#include "menu/autostart_entry.h"

namespace kestrow {

struct Desktop;

// What the autostart folder says now.
LoginItemState query_login_item(const Desktop& desktop);

// The user chose "Open at Login": writes or removes the entry, then shows
// what the desktop's folder then holds, whether or not that worked.
void toggle_open_at_login(Desktop& desktop);

// Shows the folder's state again (it may have changed outside the program).
void refresh_open_at_login(Desktop& desktop);

}  // namespace kestrow
