#pragma once

#include <string>
#include <tl/expected.hpp>
#include <vector>

namespace kestrow {

struct Desktop;

// The program's entry: builds the application and runs its event loop until
// the user quits. Returns the process's exit status.
int run(int argc, char** argv);

// Once, when the event loop is ready, with the links the program was
// launched with. An error ends start-up.
tl::expected<void, std::string> setup(Desktop& desktop, std::vector<std::string> launch_uris);

}  // namespace kestrow
