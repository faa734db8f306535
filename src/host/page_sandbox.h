#pragma once

#include "app/page_sandbox.h"

namespace kestrow::host {

class Application;

// What the environment says about the sandbox's needs.
PageSandboxFacts page_sandbox_facts();

// Puts every page process the application starts from now on into the
// engine's sandbox. Called once by setup, before the first window.
void sandbox_page_processes(Application& app);

}  // namespace kestrow::host
