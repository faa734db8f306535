#pragma once

// How the program learns where the person clicked: a script of the program's
// own world, in every frame, reports each press of a pointer button or a key
// the engine delivers to that frame's document (never one a script made up)
// with the document's origin and the link it was on, and each message a
// document of another origin posts to that document. The page's scripts
// cannot see, change or imitate that world's reports.

#include <optional>
#include <string>
#include <string_view>

#include "web/requester.h"

namespace kestrow {

// The script world the reports come from, and the name they come by.
inline constexpr std::string_view page_click_world = "kestrow-clicks";
inline constexpr std::string_view page_click_channel = "kestrowClick";

// The script, run at the start of every frame's document in that world.
std::string page_click_script();

struct PageReport {
  // A press in the document of `origin` (on the link `link`, when on one);
  // else a message from another origin reached that document.
  bool press = true;
  std::string origin;
  std::string link;
};

// A report as the script sends it: "press", a line feed, the origin, a line
// feed and the link's address or nothing; or "message", a line feed and the
// origin. Nothing when it is not of that form.
std::optional<PageReport> read_page_report(std::string_view report);

// The person's latest click once `report` is taken in after `latest`.
std::optional<PageClick> click_after(std::optional<PageClick> latest, const PageReport& report);

}  // namespace kestrow
