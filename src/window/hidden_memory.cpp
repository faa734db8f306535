/*
 * Turns visibility reports into wait changes; it returns released only when given released, so the
 * caller records that step.
 */
#include "window/hidden_memory.h"

namespace kestrow {

HiddenStep hidden_memory_step(HiddenSpell spell, bool visible) {
  if (visible)
    return {HiddenSpell::seen,
            spell == HiddenSpell::waiting ? HiddenWait::cancel : HiddenWait::keep};
  if (spell == HiddenSpell::seen) return {HiddenSpell::waiting, HiddenWait::start};
  return {spell, HiddenWait::keep};
}

}  // namespace kestrow
