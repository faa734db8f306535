#pragma once

#include <string>
#include <vector>

namespace kestrow {

struct Desktop;

// Links handed to the running program: each that names a page of the server
// brings the main window forward and shows that page in it. A list with
// anything that is not an address is left alone as a whole.
void open_deep_links(Desktop& desktop, const std::vector<std::string>& links);

}  // namespace kestrow
