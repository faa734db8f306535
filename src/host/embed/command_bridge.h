#pragma once

// The transport of the command bridge: pages POST to ipc://localhost/<command>
// and get back JSON or an error string. Everything the program trusts about a
// call comes from the engine: the window whose web view sent the request and
// the Origin header the engine set for the calling frame.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "platform/gobject_ptr.h"
#include "web/command_request.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace kestrow::host {

class WebWindow;

// Larger bodies are refused unread; no command takes more than a few texts.
inline constexpr std::size_t bridge_body_limit = 64 * 1024;

// JSON text on success, the error text for the page otherwise.
using CommandReply = tl::expected<std::string, std::string>;

// The one answer to one call. It can be moved (to answer later, from the main
// thread) but not copied, it answers once and ignores any further answer, and
// one that goes away unanswered answers with an error, so a page never waits
// for ever on a call the program dropped.
class CommandResponder {
 public:
  CommandResponder(WebKitURISchemeRequest* request, std::optional<std::string> origin);
  ~CommandResponder();
  CommandResponder(CommandResponder&& other) noexcept = default;
  CommandResponder& operator=(CommandResponder&& other) noexcept;
  CommandResponder(const CommandResponder&) = delete;
  CommandResponder& operator=(const CommandResponder&) = delete;

  void operator()(const CommandReply& reply);

 private:
  platform::GObjectPtr<WebKitURISchemeRequest> request_;  // empty once answered
  std::optional<std::string> origin_;
};

// Takes a call the bridge let through: the request as the engine gave it and
// the window it came from (valid while the handler runs, not after).
using CommandHandler =
    std::function<void(CommandRequest request, WebWindow& window, CommandResponder respond)>;

// Serves the bridge's scheme on `context`. `find_window` maps a requesting web
// view to its window; a request from any other web view is refused.
using WindowFinder = std::function<WebWindow*(const void* web_view)>;
void serve_command_bridge(WebKitWebContext* context, WindowFinder find_window,
                          CommandHandler handler);

}  // namespace kestrow::host
