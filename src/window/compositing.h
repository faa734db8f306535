#pragma once

#include <optional>
#include <string>

namespace kestrow {

// How web views draw. Without a GPU the engine's accelerated compositing runs
// on a software GL renderer, which costs a window about 100 MiB and twice the
// CPU of the engine's non-accelerated path for no gain.
enum class Compositing { engine_default, without_acceleration };

struct CompositingFacts {
  bool has_gpu_render_node = false;
  // The engine's own switches, which a user sets to override the choice:
  // WEBKIT_FORCE_COMPOSITING_MODE and WEBKIT_DISABLE_COMPOSITING_MODE.
  std::optional<std::string> force_compositing;
  std::optional<std::string> disable_compositing;
};

Compositing choose_compositing(const CompositingFacts& facts);

}  // namespace kestrow
