#pragma once

#include <span>

namespace kestrow {

// What a pointing device of the desktop is, as far as swiping goes.
enum class PointerKind { mouse, touchpad, touchscreen, other };

// Whether the main window's two-finger swipe through the page's history is
// switched on: only where a touchpad or a touchscreen can make the gesture.
// While it is on, the engine keeps a picture of the page for every step of
// its history (some 4 MiB each, up to a few hundred MiB before it drops old
// ones), which a desktop that cannot swipe would pay for and never use.
bool swipe_navigation_wanted(std::span<const PointerKind> pointers);

}  // namespace kestrow
