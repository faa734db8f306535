#pragma once

// The transport of the command bridge: pages POST to ipc://localhost/<command>
// and get back JSON or an error string. Everything the program trusts about a
// call comes from the engine: the window whose web view sent the request and
// the Origin header the engine set for the calling frame.

#include <functional>
#include <optional>
#include <string>
#include <tl/expected.hpp>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace kestrow::host {

class WebWindow;

inline constexpr const char* bridge_scheme = "ipc";
// Larger bodies are refused unread; no command takes more than a few texts.
inline constexpr std::size_t bridge_body_limit = 64 * 1024;

struct CommandCall {
  std::string command;  // the request path without its "/", percent-decoded
  std::string window_label;
  std::optional<std::string> origin;    // the Origin header, when there was one
  std::optional<std::string> referrer;  // the Referer header, when there was one
  std::string body;
  // The calling window; valid while the handler runs, not after.
  WebWindow* window = nullptr;
};

// JSON text on success, the error text for the page otherwise.
using CommandReply = tl::expected<std::string, std::string>;
// Answers the call; must be called once, on the main thread.
using CommandResponder = std::function<void(CommandReply reply)>;
using CommandHandler = std::function<void(CommandCall call, CommandResponder respond)>;

// Serves the bridge's scheme on `context`. `find_window` maps a requesting web
// view to its window; a request from any other web view is refused.
using WindowFinder = std::function<WebWindow*(const void* web_view)>;
void serve_command_bridge(WebKitWebContext* context, WindowFinder find_window,
                          CommandHandler handler);

}  // namespace kestrow::host
