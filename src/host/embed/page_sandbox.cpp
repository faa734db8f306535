#include "host/embed/page_sandbox.h"

#include <webkit2/webkit2.h>

#include "host/application/application.h"

namespace kestrow::host {

// The engine refuses (fatally) once a page process runs, so this must come
// before the first web view loads anything.
void sandbox_page_processes(Application& app) {
  webkit_web_context_set_sandbox_enabled(app.web_context(), TRUE);
}

}  // namespace kestrow::host
