/*
 * Builds a toggleAttribute call whose second argument forces the state, so repeating it is
 * harmless.
 */
#include "web/fullscreen_script.h"

namespace kestrow {

std::string fullscreen_attribute_script(bool fullscreen) {
  return std::string("document.documentElement.toggleAttribute('data-fullscreen', ") +
         (fullscreen ? "true" : "false") + ")";
}

}  // namespace kestrow
