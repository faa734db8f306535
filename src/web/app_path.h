#pragma once

#include <string_view>

namespace kestrow {

// Whether `text` names a page of the web application by its path: it begins
// with "/" but not "//" (which would name another host), holds no "\" (which
// browsers read as "/"), and is at most 2048 bytes long. "/" alone is one.
bool is_app_path(std::string_view text);

}  // namespace kestrow
