/*
 * Maps links to pages of the current server and loads them in the main window.
 */
#include "program/deep_links.h"

#include "program/desktop.h"
#include "program/main_window.h"
#include "web/deep_link.h"

namespace kestrow {

void open_deep_links(Desktop& desktop, const std::vector<std::string>& links) {
  // All links are checked first, so a bad one stops the list before any page loads.
  for (const std::string& link : links)
    if (!url::parse(link)) return;
  const url::Url& server = shell(desktop).server_url;
  for (const std::string& link : links) {
    std::optional<url::Url> page = map_deep_link(server, link);
    if (!page) continue;
    bring_main_forward(desktop);
    if (host::WebWindow* main = main_window(desktop)) main->load_uri(page->href());
  }
}

}  // namespace kestrow
