/*
 * Turns down a missing, empty, relative or unusable runtime folder, testing for emptiness before
 * front() reads it.
 */
#include "web/page_sandbox_rule.h"

namespace kestrow {

bool needs_private_runtime_folder(const PageSandboxFacts& facts) {
  return !facts.runtime_directory || facts.runtime_directory->empty() ||
         facts.runtime_directory->front() != '/' || !facts.runtime_directory_usable;
}

}  // namespace kestrow
