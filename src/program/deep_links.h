#pragma once

#include <string>
#include <vector>

#include "url/url.h"

namespace kestrow {

struct Desktop;

// The main window's first page: the first launch link that names a page of
// the server, else the server itself.
url::Url start_page(const url::Url& server, const std::vector<std::string>& launch_links);

// Links handed to the running program: each that names a page of the server
// brings the main window forward and shows that page in it. A list with
// anything that is not an address is left alone as a whole.
void open_deep_links(Desktop& desktop, const std::vector<std::string>& links);

}  // namespace kestrow
