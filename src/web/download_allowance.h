#pragma once

// Which downloads a page may start. A page may start one download without the
// person's action in each page load (an export its own script starts when it
// opens, say); more than that, and a frame of any site the page shows could
// fill the Downloads folder with files nobody asked for.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrow {

// How many downloads a page may start without a click in one page load.
inline constexpr unsigned automatic_downloads_per_page_load = 1;

// What a web view's page has started since its last load.
struct DownloadAllowance {
  unsigned automatic_downloads = 0;
};

struct DownloadAdmission {
  bool allowed = false;
  // The web view's allowance after this download.
  DownloadAllowance after;
};

// Whether a download may go on: one that follows the person's action (a click,
// a key press: the engine's user-gesture flag on the navigation that started
// it) always may; one without takes one of the page load's automatic ones,
// while there is one left.
DownloadAdmission admit_download(DownloadAllowance allowance, bool user_gesture);

// The line on standard error (after the program's name) for a download
// refused for want of a click: the address, cut to a readable length, so a developer can tell which
// one.
std::string refused_download_line(std::string_view address);

}  // namespace kestrow
