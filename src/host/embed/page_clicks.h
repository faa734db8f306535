#pragma once

// Where the person last clicked or pressed a key in a page: every frame of
// every web view made with `manager` reports it to the program (see
// web/page_click.h), and a navigation's requester is judged by it.

#include <webkit2/webkit2.h>

#include <optional>

#include "web/requester.h"

namespace kestrow::host {

// Adds the reporting script to `manager` and keeps its latest report there.
void watch_page_clicks(WebKitUserContentManager* manager);

// The latest report of the pages of `view`'s content manager, if any.
std::optional<PageClick> latest_page_click(WebKitWebView* view);

}  // namespace kestrow::host
