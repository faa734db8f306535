#include "host/page_sandbox.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <system_error>

#include "host/application.h"
#include "host/environment.h"

namespace kestrow::host {

PageSandboxFacts page_sandbox_facts() {
  PageSandboxFacts facts;
  facts.runtime_directory = environment_value("XDG_RUNTIME_DIR");
  std::error_code error;
  facts.runtime_directory_exists = facts.runtime_directory && !facts.runtime_directory->empty() &&
                                   std::filesystem::is_directory(*facts.runtime_directory, error);
  return facts;
}

// The engine refuses (fatally) once a page process runs, so this must come
// before the first web view loads anything.
void sandbox_page_processes(Application& app) {
  webkit_web_context_set_sandbox_enabled(app.web_context(), TRUE);
}

}  // namespace kestrow::host
