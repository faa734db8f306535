/*
 * One touchpad or touchscreen among the devices is enough; an empty list gives false.
 */
#include "window/swipe_navigation.h"

#include <algorithm>

namespace kestrow {

bool swipe_navigation_wanted(std::span<const PointerKind> pointers) {
  return std::ranges::any_of(pointers, [](PointerKind kind) {
    return kind == PointerKind::touchpad || kind == PointerKind::touchscreen;
  });
}

}  // namespace kestrow
