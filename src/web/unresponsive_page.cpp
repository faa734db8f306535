#include "web/unresponsive_page.h"

#include <string>

#include "config/configuration.h"

namespace kestrow {

MessageDialog unresponsive_page_dialog() {
  MessageDialog dialog;
  dialog.kind = DialogKind::warning;
  dialog.title = std::string(configuration::product_name);
  dialog.message = "This page isn't responding.";
  dialog.first_button = "Reload";
  dialog.second_button = "Wait";
  // Keys the user was pressing into the frozen page must not reload it and
  // lose what it holds: Return waits.
  dialog.default_is_first = false;
  return dialog;
}

}  // namespace kestrow
