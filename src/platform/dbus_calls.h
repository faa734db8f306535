#pragma once

// What the program's own calls on the session bus share: the desktop
// portal's address, and how an answer to a call whose owner has gone is told.

#include <gio/gio.h>

namespace kestrow::platform {

// The desktop portal: one bus name and object for all of its interfaces.
inline constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
inline constexpr const char* portal_path = "/org/freedesktop/portal/desktop";

// Whether an asynchronous call ended because its cancellable was cancelled:
// whoever asked has gone, and nothing of theirs may be touched.
inline bool cancelled(const GError* error) {
  return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace kestrow::platform
