#pragma once

#include <cstdint>

namespace kestrow::host {

class Application;

// Puts `count` on the program's launcher icon (0 removes it) through the
// launcher-entry signal that docks and panels read. Where nothing listens,
// or there is no session bus to send it on, nothing shows, and that is not
// an error.
void set_launcher_badge(Application& app, std::uint32_t count);

}  // namespace kestrow::host
