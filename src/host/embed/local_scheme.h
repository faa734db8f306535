#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace kestrow::host {

// Serves the program's local pages under the local origin on `context`, each
// with the pages' security policy; an unknown path is answered 404. The
// scheme is one of the engine's local schemes, so web content of any other
// origin can neither open nor frame a local page; only the program and the
// local pages themselves can.
void serve_local_pages(WebKitWebContext* context);

}  // namespace kestrow::host
