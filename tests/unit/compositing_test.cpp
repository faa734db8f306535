#include "window/compositing.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

TEST(ChooseCompositing, LeavesAcceleratedCompositingToMachinesWithAGpu) {
  struct Case {
    CompositingFacts facts;
    Compositing expected;
  };
  const Case cases[] = {
      {{true, std::nullopt, std::nullopt}, Compositing::engine_default},
      {{false, std::nullopt, std::nullopt}, Compositing::without_acceleration},
      // The engine's own switches win over the program's choice.
      {{false, "1", std::nullopt}, Compositing::engine_default},
      {{false, "0", std::nullopt}, Compositing::without_acceleration},
      {{false, std::nullopt, "1"}, Compositing::engine_default},
      {{true, std::nullopt, "1"}, Compositing::engine_default},
      {{false, std::nullopt, "0"}, Compositing::without_acceleration},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_compositing(c.facts), c.expected)
        << "gpu=" << c.facts.has_gpu_render_node
        << " force=" << c.facts.force_compositing.value_or("(unset)")
        << " disable=" << c.facts.disable_compositing.value_or("(unset)");
  }
}

}  // namespace
}  // namespace kestrow
