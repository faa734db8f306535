#pragma once

#include <chrono>

namespace kestrow {

// How long the main window stays out of sight (hidden or minimised) before
// the program asks the engine to give back the memory it can spare. Long
// enough that a window put away for a moment, or minimised while the person
// looks something up, comes back with every cache as it was.
inline constexpr std::chrono::seconds hidden_before_memory_release{60};

// Where the main window is in one spell out of sight.
enum class HiddenSpell {
  // On screen: nothing to give back.
  seen,
  // Out of sight, and the wait before giving memory back runs.
  waiting,
  // Out of sight, and memory was given back once in this spell.
  released,
};

// What the program does about the wait when the window's visibility is
// reported again.
enum class HiddenWait { keep, start, cancel };

struct HiddenStep {
  HiddenSpell spell;
  HiddenWait wait;
};

// The next step when the window is reported visible or not. The engine's
// caches refill as the page is used, so memory is given back once per spell
// out of sight: events that come while the window stays out of sight (a hidden
// window minimised, a state change of a minimised one) neither start the wait
// again nor give back a second time.
HiddenStep hidden_memory_step(HiddenSpell spell, bool visible);

}  // namespace kestrow
