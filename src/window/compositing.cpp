#include "window/compositing.h"

namespace kestrow {

namespace {

// The engine reads its switches as "set, and not 0".
bool switched_on(const std::optional<std::string>& variable) {
  return variable && *variable != "0";
}

}  // namespace

Compositing choose_compositing(const CompositingFacts& facts) {
  // A user who asks the engine for one or the other gets what they asked for.
  if (switched_on(facts.force_compositing) || switched_on(facts.disable_compositing))
    return Compositing::engine_default;
  return facts.has_gpu_render_node ? Compositing::engine_default
                                   : Compositing::without_acceleration;
}

}  // namespace kestrow
