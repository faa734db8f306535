#pragma once

#include <string>

namespace kestrow::platform {

// Hands `uri` to the desktop's default handler for its scheme (the browser
// for web addresses, the mail program for mailto). The result is not
// reported: a failure changes nothing the program could act on.
void open_with_default_handler(const std::string& uri);

}  // namespace kestrow::platform
