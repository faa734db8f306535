#pragma once

#include <string>

namespace kestrow {

// The script that sets (true) or removes (false) the attribute
// "data-fullscreen" on the main page's document element.
std::string fullscreen_attribute_script(bool fullscreen);

}  // namespace kestrow
