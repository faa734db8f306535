#pragma once

namespace kestrow {

struct Desktop;

// Opens the Change Server window, or gives the open one the focus: there is
// only ever one. A window that cannot be built is not reported.
void open_change_server(Desktop& desktop);

}  // namespace kestrow
