/*
 * Launches through GIO with no launch context, and drops any error.
 */
#include "host/system_opener.h"

#include <gio/gio.h>

namespace kestrow::host {

void open_with_default_handler(const std::string& uri) {
  g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
}

}  // namespace kestrow::host
