#include "web/page_click.h"

namespace kestrow {

namespace {

constexpr std::string_view press_kind = "press";
constexpr std::string_view message_kind = "message";

}  // namespace

// Listeners in the capture phase of the window, before any of the page's
// own: the page cannot stop an event reaching them. A sandboxed document's
// own origin is opaque; its address's origin is what its requests' Referer
// names.
std::string page_click_script() {
  const std::string channel(page_click_channel);
  const std::string press(press_kind);
  const std::string message(message_kind);
  return R"js((() => {
  const channel = window.webkit.messageHandlers[")js" + channel + R"js("];
  const origin = self.origin !== "null" ? self.origin : location.origin;
  const press = (event) => {
    if (!event.isTrusted) return;
    const target = event.composedPath()[0];
    const link = target instanceof Element ? target.closest("a[href], area[href]") : null;
    const address = link && typeof link.href === "string" ? link.href : "";
    channel.postMessage(")js" + press + R"js(\n" + origin + "\n" + address);
  };
  addEventListener("pointerdown", press, true);
  addEventListener("keydown", press, true);
  addEventListener("message", (event) => {
    if (event.isTrusted && event.origin !== origin)
      channel.postMessage(")js" + message + R"js(\n" + origin);
  }, true);
})();)js";
}

std::optional<PageReport> read_page_report(std::string_view report) {
  const std::size_t kind_end = report.find('\n');
  if (kind_end == std::string_view::npos) return std::nullopt;
  const std::string_view kind = report.substr(0, kind_end);
  std::string_view rest = report.substr(kind_end + 1);
  if (kind == message_kind) {
    if (rest.empty() || rest.find('\n') != std::string_view::npos) return std::nullopt;
    return PageReport{.press = false, .origin = std::string(rest), .link = {}};
  }
  if (kind != press_kind) return std::nullopt;
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  const std::string_view link = rest.substr(end + 1);
  if (link.find('\n') != std::string_view::npos) return std::nullopt;
  return PageReport{
      .press = true, .origin = std::string(rest.substr(0, end)), .link = std::string(link)};
}

std::optional<PageClick> click_after(std::optional<PageClick> latest, const PageReport& report) {
  if (report.press)
    return PageClick{.origin = report.origin, .link = report.link, .carried_elsewhere = false};
  if (latest && report.origin != latest->origin) latest->carried_elsewhere = true;
  return latest;
}

}  // namespace kestrow
