#include "window/hidden_memory.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

TEST(HiddenMemoryStep, OneReleasePerSpellOutOfSight) {
  struct Case {
    HiddenSpell spell;
    bool visible;
    HiddenSpell next;
    HiddenWait wait;
  };
  using S = HiddenSpell;
  using W = HiddenWait;
  const Case cases[] = {
      // Put away: the minute starts.
      {S::seen, false, S::waiting, W::start},
      // Another event while out of sight (hidden, then minimised): the
      // minute runs on from the first.
      {S::waiting, false, S::waiting, W::keep},
      // Back before the minute is up: nothing is given back.
      {S::waiting, true, S::seen, W::cancel},
      // Given back once; more events while out of sight ask no more.
      {S::released, false, S::released, W::keep},
      // Shown again after the release: the next spell may give back again.
      {S::released, true, S::seen, W::keep},
      {S::seen, true, S::seen, W::keep},
  };
  for (const Case& c : cases) {
    HiddenStep step = hidden_memory_step(c.spell, c.visible);
    EXPECT_EQ(step.spell, c.next) << static_cast<int>(c.spell) << " visible " << c.visible;
    EXPECT_EQ(step.wait, c.wait) << static_cast<int>(c.spell) << " visible " << c.visible;
  }
}

}  // namespace
}  // namespace kestrow
