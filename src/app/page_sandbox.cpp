/*
 * Tests the runtime folder in two steps, so the diagnostic tells an unset or empty variable from a
 * path that is relative or missing.
 */
#include "app/page_sandbox.h"

namespace kestrow {

namespace {

constexpr const char* consequence = ", so pages run without the sandbox this time\n";

}  // namespace

PageSandboxChoice choose_page_sandbox(const PageSandboxFacts& facts) {
  if (!facts.runtime_directory || facts.runtime_directory->empty())
    return {false, std::string("kestrow: XDG_RUNTIME_DIR is not set") + consequence};
  // front() needs a non-empty string, which the check above ensures.
  if (facts.runtime_directory->front() != '/' || !facts.runtime_directory_exists)
    return {false, "kestrow: XDG_RUNTIME_DIR (" + *facts.runtime_directory +
                       ") is not a folder that exists" + consequence};
  return {true, ""};
}

}  // namespace kestrow
