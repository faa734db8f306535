/*
 * Judges a path by its text alone, without parsing or decoding it.
 */
#include "web/app_path.h"

#include <cstddef>

namespace kestrow {

bool is_app_path(std::string_view text) {
  constexpr std::size_t longest = 2048;
  // Empty text fails the first test.
  return text.starts_with('/') && !text.starts_with("//") &&
         text.find('\\') == std::string_view::npos && text.size() <= longest;
}

}  // namespace kestrow
