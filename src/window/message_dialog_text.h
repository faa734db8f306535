#pragma once

// A message dialog as the program describes it; the host shows it as the
// desktop's own (attached to a window, on the main thread).

#include <optional>
#include <string>

namespace kestrow {

enum class DialogKind { information, warning };

struct MessageDialog {
  DialogKind kind = DialogKind::information;
  // The headline, shown above the message.
  std::string title;
  std::string message;
  // The answer is true for the first button (the default), false for the
  // second or a dialog closed without an answer. Without a second button
  // the dialog only informs.
  std::string first_button = "OK";
  std::optional<std::string> second_button;
  // Which button Return presses: the first unless a second one is named the
  // safer answer.
  bool default_is_first = true;

  friend bool operator==(const MessageDialog&, const MessageDialog&) = default;
};

}  // namespace kestrow
