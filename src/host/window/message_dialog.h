#pragma once

// Message dialogs: GtkMessageDialog, modal and attached to a window of the
// program, with the title as the headline and the message below it.

#include <functional>
#include <memory>

#include "window/message_dialog_text.h"

namespace kestrow::host {

class WebWindow;

// A dialog on screen, for the program to take back when its question no
// longer stands. Letting the handle go leaves the dialog as it is.
class ShownDialog {
 public:
  struct Widget;
  ShownDialog() = default;
  explicit ShownDialog(std::shared_ptr<Widget> widget) : widget_(std::move(widget)) {}

  // Closes the dialog if it is still open; it then answers as a dialog
  // closed without an answer does. Main thread only.
  void close();

 private:
  std::shared_ptr<Widget> widget_;
};

// Shows `dialog` attached to `parent` (or on its own without one) and calls
// `answered` once: true for the first button, false for the second or when
// the dialog goes away unanswered. Main thread only.
ShownDialog show_message_dialog(WebWindow* parent, const MessageDialog& dialog,
                                std::function<void(bool)> answered);

}  // namespace kestrow::host
