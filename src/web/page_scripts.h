#pragma once

// The scripts the program runs in its pages.

#include <string>
#include <string_view>

namespace kestrow {

// Sets (true) or removes (false) the attribute "data-fullscreen" on the page's
// document element.
std::string fullscreen_attribute_script(bool fullscreen);

// Hands `event` with the JSON value `payload_json` to the handlers the page
// registered for it through the bridge's page script. The payload is the
// program's own JSON text; the event name is written as a JSON string.
std::string event_delivery_script(std::string_view event, std::string_view payload_json);

// Moving through the page's history, as the Back and Forward commands do.
inline constexpr std::string_view history_back_script = "history.back()";
inline constexpr std::string_view history_forward_script = "history.forward()";

// A page's alert, confirm and prompt never show a dialog. The page gets the
// answer of a user who said no: a confirm is false and a prompt is null, so
// that `if (confirm(...))` never goes ahead unasked. A page that asks before
// it is left is left, as its window would be closed.
enum class ScriptDialogKind { alert, confirm, prompt, before_unload };
struct ScriptDialogAnswer {
  bool confirmed = false;  // for confirm and before_unload
};
ScriptDialogAnswer script_dialog_answer(ScriptDialogKind kind);

}  // namespace kestrow
