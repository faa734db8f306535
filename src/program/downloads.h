#pragma once

namespace kestrow {

struct Desktop;

// Every download lands in the user's Downloads folder under a name that
// replaces nothing, and a finished one joins the desktop's recent files.
void install_download_handler(Desktop& desktop);

}  // namespace kestrow
