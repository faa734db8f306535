#pragma once

// The program's built-in configuration: its identity, the policy of its own
// local pages and the settings of the services it carries. Values that differ
// between builds (version, update endpoint and key) come from the build.

#include <string_view>

#include "config/build_settings.h"

namespace kestrow::configuration {

// Identity. The product name is written in lower case everywhere the program
// shows or writes it.
inline constexpr std::string_view product_name = "kestrow";
inline const std::string_view version = build::version;
inline constexpr std::string_view application_id = "com.kestrow.desktop";
inline constexpr std::string_view package_name = "kestrow-desktop";

// The program's own pages are served under this scheme and origin. The
// origin text is also what the engine sends as the Origin header of a call
// from one of these pages, which is how the command bridge recognises them.
inline constexpr std::string_view local_scheme = "kestrow-local";
inline constexpr std::string_view local_origin = "kestrow-local://localhost";

// The command bridge's transport: pages POST to ipc://localhost/<command>.
inline constexpr std::string_view bridge_scheme = "ipc";
inline constexpr std::string_view bridge_origin = "ipc://localhost";
// The page-side function through which the program hands a page its events;
// the bridge's page script defines it and the delivery script calls it.
inline constexpr std::string_view bridge_delivery_function = "__kestrowDesktopDeliver";

// Every window is known by its label: the main window, the Change Server
// window, and viewer windows, whose label is the prefix and a number.
inline constexpr std::string_view main_window_label = "main";
inline constexpr std::string_view server_window_label = "server";
inline constexpr std::string_view viewer_window_label_prefix = "viewer-";

// The action a click on one of the program's notifications reports.
inline constexpr std::string_view notification_action = "tap";

// The updater: where the manifest lives and the minisign public key (base64 of
// the key file) its signatures must verify against.
inline const std::string_view update_endpoint = build::update_endpoint;
inline const std::string_view update_public_key = build::update_pubkey;

// The environment variable that sets the server for one run.
inline constexpr std::string_view server_environment_variable = "KESTROW_DESKTOP_URL";

// Links of this scheme ("kestrow://app/...") open a page of the web application.
inline constexpr std::string_view deep_link_scheme = "kestrow";

}  // namespace kestrow::configuration
