#include "web/page_crash.h"

namespace kestrow {

PageCrashResponse respond_to_page_crash(const PageCrash& crash) {
  if (crash.window == CrashedWindow::other)
    return crash.previous ? PageCrashResponse::leave : PageCrashResponse::reload;
  const bool repeated = crash.previous && crash.now - *crash.previous < repeated_crash_span;
  if (!repeated) return PageCrashResponse::reload;
  // The program's own page failing again has nothing better to fall back on;
  // loading it once more would only start the loop this prevents.
  if (crash.showing_unreachable_page) return PageCrashResponse::leave;
  return PageCrashResponse::show_unreachable_page;
}

}  // namespace kestrow
