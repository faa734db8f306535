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

}  // namespace kestrow
