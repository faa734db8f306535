#pragma once

#include <string>

namespace kestrow {

// The bridge's page script (src/web/bridge.js) with its endpoint, its
// command names and its delivery function filled in from the program's own
// definitions, ready to be injected into every frame.
std::string bridge_script();

}  // namespace kestrow
