#pragma once

namespace kestrow::host {

class Application;

// Puts every page process the application starts from now on into the
// engine's sandbox. Called once by setup, before the first window.
void sandbox_page_processes(Application& app);

}  // namespace kestrow::host
