#include "web/page_click.h"

namespace kestrow {

// A press in the capture phase of the window, before any of the page's own
// listeners: the page cannot stop it reaching this one. A sandboxed
// document's own origin is opaque; its address's origin is what its
// requests' Referer names.
std::string page_click_script() {
  return R"js((() => {
  const channel = window.webkit.messageHandlers[")js" + std::string(page_click_channel) + R"js("];
  const report = (event) => {
    if (!event.isTrusted) return;
    const target = event.composedPath()[0];
    const link = target instanceof Element ? target.closest("a[href], area[href]") : null;
    const origin = self.origin !== "null" ? self.origin : location.origin;
    channel.postMessage(origin + "\n" + (link && typeof link.href === "string" ? link.href : ""));
  };
  addEventListener("pointerdown", report, true);
  addEventListener("keydown", report, true);
})();)js";
}

std::optional<PageClick> read_page_click(std::string_view report) {
  const std::size_t end = report.find('\n');
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  const std::string_view link = report.substr(end + 1);
  if (link.find('\n') != std::string_view::npos) return std::nullopt;
  return PageClick{.origin = std::string(report.substr(0, end)), .link = std::string(link)};
}

}  // namespace kestrow
