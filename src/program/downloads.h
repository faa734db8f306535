#pragma once

namespace kestrow {

struct Desktop;

// Every download lands in the user's Downloads folder under a name that
// replaces nothing, and a finished one joins the desktop's recent files. A
// page starts at most one download without the person's action per page
// load. What a killed run left unfinished there is removed first.
void install_download_handler(Desktop& desktop);

}  // namespace kestrow
