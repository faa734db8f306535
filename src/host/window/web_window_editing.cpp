// The editing commands of the Edit menu, carried out in the page's own
// fields by the engine.

#include "host/window/web_window_private.h"

namespace kestrow::host {

void WebWindow::edit(EditingCommand command) {
  const char* name = WEBKIT_EDITING_COMMAND_COPY;
  switch (command) {
    case EditingCommand::undo:
      name = WEBKIT_EDITING_COMMAND_UNDO;
      break;
    case EditingCommand::redo:
      name = WEBKIT_EDITING_COMMAND_REDO;
      break;
    case EditingCommand::cut:
      name = WEBKIT_EDITING_COMMAND_CUT;
      break;
    case EditingCommand::copy:
      name = WEBKIT_EDITING_COMMAND_COPY;
      break;
    case EditingCommand::paste:
      name = WEBKIT_EDITING_COMMAND_PASTE;
      break;
    case EditingCommand::select_all:
      name = WEBKIT_EDITING_COMMAND_SELECT_ALL;
      break;
  }
  webkit_web_view_execute_editing_command(self_->web_view.get(), name);
}

}  // namespace kestrow::host
