#pragma once

// Message dialogs: GtkMessageDialog, modal and attached to a window of the
// program.

#include <functional>

#include "app/message_dialog.h"

namespace kestrow::host {

class WebWindow;

// Shows `dialog` attached to `parent` (or on its own without one) and calls
// `answered` once: true for the first button, false for the second or when
// the dialog goes away unanswered. Main thread only.
void show_message_dialog(WebWindow* parent, const MessageDialog& dialog,
                         std::function<void(bool)> answered);

}  // namespace kestrow::host
