#pragma once

// How the program learns where the person clicked: a script of the program's
// own world, in every frame, reports each press of a pointer button or a key
// the engine delivers to that frame's document (never one a script made up)
// with the document's origin and the link it was on. The page's scripts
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

// A report as the script sends it: the origin, a line feed, and the link's
// address or nothing. Nothing when it is not of that form.
std::optional<PageClick> read_page_click(std::string_view report);

}  // namespace kestrow
