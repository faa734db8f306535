// The dialogs a page's scripts ask for (alert, confirm, prompt, the question
// before leaving a page), answered by the program's rule without showing one.

#include "host/window/web_window_private.h"
#include "web/page_scripts.h"

namespace kestrow::host {

void answer_script_dialog(WebKitScriptDialog* dialog) {
  ScriptDialogKind kind = ScriptDialogKind::alert;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      kind = ScriptDialogKind::alert;
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      kind = ScriptDialogKind::confirm;
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      kind = ScriptDialogKind::prompt;
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      kind = ScriptDialogKind::before_unload;
      break;
  }
  const ScriptDialogAnswer answer = script_dialog_answer(kind);
  if (kind == ScriptDialogKind::confirm || kind == ScriptDialogKind::before_unload)
    webkit_script_dialog_confirm_set_confirmed(dialog, answer.confirmed ? TRUE : FALSE);
  // A prompt's text is left unset, which the page reads as null.
}

}  // namespace kestrow::host
