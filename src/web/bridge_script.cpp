/*
 * Produces the page's bridge script by filling a template's named placeholders with the endpoint,
 * the command names and the delivery function, on a fresh copy at each call.
 */
#include "web/bridge_script.h"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "config/configuration.h"
#include "web/bridge_template.h"
#include "web/command_table.h"

namespace kestrow {

std::string bridge_script() {
  using namespace commands;
  // The table below holds only views, so this string needs a name to outlive them.
  const std::string endpoint = std::string(configuration::bridge_origin) + "/";
  const std::array<std::pair<std::string_view, std::string_view>, 7> values{{
      {"endpoint", endpoint},
      {"listen", EventListen::name},
      {"unlisten", EventUnlisten::name},
      {"close", WindowClose::name},
      {"start_dragging", WindowStartDragging::name},
      {"toggle_maximize", WindowToggleMaximize::name},
      {"deliver", configuration::bridge_delivery_function},
  }};
  std::string script = bridge_template;
  for (const auto& [name, value] : values) {
    // The quotes belong to the placeholder because dump() brings its own: "@listen@", quotes
    // included, becomes a complete JSON string literal.
    const std::string placeholder = "\"@" + std::string(name) + "@\"";
    const std::string text = nlohmann::json(std::string(value)).dump();
    // The search resumes after the inserted text, so a value is not scanned again for its own
    // placeholder.
    for (auto at = script.find(placeholder); at != std::string::npos;
         at = script.find(placeholder, at + text.size()))
      script.replace(at, placeholder.size(), text);
  }
  return script;
}

}  // namespace kestrow
