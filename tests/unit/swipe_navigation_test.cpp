/*
 * Checks that one touchpad or touchscreen among the pointers is enough to want swipe navigation,
 * while an empty list, a mouse or a device of another kind is not.
 */
#include "window/swipe_navigation.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrow {
namespace {

TEST(SwipeNavigationWanted, OnlyWithADeviceThatCanSwipe) {
  struct Case {
    std::vector<PointerKind> pointers;
    bool wanted;
  };
  const Case cases[] = {
      {{}, false},
      {{PointerKind::mouse}, false},
      {{PointerKind::mouse, PointerKind::other}, false},
      {{PointerKind::mouse, PointerKind::touchpad}, true},
      {{PointerKind::touchscreen}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(swipe_navigation_wanted(c.pointers), c.wanted) << c.pointers.size() << " devices";
}

}  // namespace
}  // namespace kestrow
