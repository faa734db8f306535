#include "web/page_scripts.h"

#include <nlohmann/json.hpp>

#include "config/configuration.h"

namespace kestrow {

std::string fullscreen_attribute_script(bool fullscreen) {
  return std::string("document.documentElement.toggleAttribute('data-fullscreen', ") +
         (fullscreen ? "true" : "false") + ")";
}

std::string event_delivery_script(std::string_view event, std::string_view payload_json) {
  // The page script defines the function as a property of the window that the
  // page cannot replace; a page without it (not one of ours) gets nothing.
  std::string script = "window.";
  script += configuration::bridge_delivery_function;
  script += "?.(";
  script += nlohmann::json(std::string(event))
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  script += ", ";
  script += payload_json;
  script += ")";
  return script;
}

ScriptDialogAnswer script_dialog_answer(ScriptDialogKind kind) {
  return {.confirmed = kind == ScriptDialogKind::before_unload};
}

}  // namespace kestrow
