/*
 * Admits or refuses a page's downloads without keeping state: the count travels in the allowance
 * passed in and handed back.
 */
#include "web/download_allowance.h"

namespace kestrow {

namespace {

// A data: address may be a whole file long.
constexpr std::size_t shown_address_limit = 200;

}  // namespace

DownloadAdmission admit_download(DownloadAllowance allowance, bool user_gesture) {
  // Leaves the count alone, so a click never uses up the automatic download.
  if (user_gesture) return {true, allowance};
  if (allowance.automatic_downloads >= automatic_downloads_per_page_load) return {false, allowance};
  ++allowance.automatic_downloads;
  return {true, allowance};
}

std::string refused_download_line(std::string_view address) {
  std::string shown;
  for (char character : address.substr(0, shown_address_limit)) {
    // Where char is signed, UTF-8 bytes from 0x80 would otherwise compare below 0x20 and turn into
    // '?'.
    const auto byte = static_cast<unsigned char>(character);
    shown += byte < 0x20 || byte == 0x7F ? '?' : character;
  }
  if (address.size() > shown_address_limit) shown += "...";
  return "refused a download the page started without a click, as it already had one "
         "in this page load: " +
         shown;
}

}  // namespace kestrow
