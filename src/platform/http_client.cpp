#include "platform/http_client.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/gobject_ptr.h"
#include "update/update_address.h"

namespace kestrow::platform {

namespace {

using Clock = std::chrono::steady_clock;

tl::unexpected<HttpFailure> failure(std::string text) {
  return tl::unexpected(HttpFailure{.body_too_large = false, .text = std::move(text)});
}

tl::unexpected<HttpFailure> too_large(const std::string& url, std::size_t limit) {
  return tl::unexpected(HttpFailure{
      .body_too_large = true,
      .text = "the reply from " + url + " is larger than " + std::to_string(limit) + " bytes"});
}

bool is_redirect(guint status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Ends one exchange that goes on too long: past the request's deadline, when
// less than a byte a second has come for the stall limit, or when the
// program asks it to stop. It cancels the exchange from a thread of its own,
// which is the one way to end a blocking read that nothing answers.
class Watchdog {
 public:
  enum class Reason { none, deadline, stall, stopped };

  Watchdog(Clock::time_point deadline, std::chrono::milliseconds stall_limit, std::stop_token stop)
      : deadline_(deadline),
        stall_limit_(stall_limit),
        cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())),
        thread_([this, stop](std::stop_token done) { watch(stop, done); }) {}
  ~Watchdog() {
    thread_.request_stop();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  GCancellable* cancellable() const { return cancellable_.get(); }
  void arrived(std::size_t bytes) {
    std::lock_guard guard(lock_);
    received_ += bytes;
  }
  Reason reason() const {
    std::lock_guard guard(lock_);
    return reason_;
  }

 private:
  void watch(std::stop_token stop, std::stop_token done) {
    // Before the lock: a stop asked already runs this at once, here.
    std::stop_callback wake_on_stop(stop, [this] {
      { std::lock_guard guard(lock_); }
      wake_.notify_all();
    });
    std::unique_lock guard(lock_);
    Clock::time_point window_start = Clock::now();
    std::size_t received_at_start = received_;
    // The least a transfer moves in one stall window: a byte a second.
    const auto least = static_cast<std::size_t>(
        std::chrono::duration_cast<std::chrono::seconds>(stall_limit_).count());
    for (;;) {
      const Clock::time_point window_end = window_start + stall_limit_;
      const Clock::time_point wake = std::min(deadline_, window_end);
      // Either token ends the wait: the exchange is over, or the program ends.
      wake_.wait_until(guard, done, wake, [&] { return stop.stop_requested(); });
      if (done.stop_requested()) return;
      if (stop.stop_requested()) {
        reason_ = Reason::stopped;
      } else if (Clock::now() >= deadline_) {
        reason_ = Reason::deadline;
      } else if (Clock::now() >= window_end) {
        if (received_ - received_at_start >= least) {
          window_start = Clock::now();
          received_at_start = received_;
          continue;
        }
        reason_ = Reason::stall;
      } else {
        continue;
      }
      g_cancellable_cancel(cancellable_.get());
      return;
    }
  }

  const Clock::time_point deadline_;
  const std::chrono::milliseconds stall_limit_;
  GObjectPtr<GCancellable> cancellable_;
  mutable std::mutex lock_;
  std::condition_variable_any wake_;
  std::size_t received_ = 0;      // guarded by lock_
  Reason reason_ = Reason::none;  // guarded by lock_
  std::jthread thread_;           // last: it uses everything above
};

// Why an exchange ended early, in words, when the watchdog ended it.
std::string ended_text(Watchdog::Reason reason, const std::string& url, const GError* error) {
  switch (reason) {
    case Watchdog::Reason::deadline:
      return "the request timed out: " + url;
    case Watchdog::Reason::stall:
      return "the transfer stalled: " + url;
    case Watchdog::Reason::stopped:
      return "the request was stopped: " + url;
    case Watchdog::Reason::none:
      break;
  }
  return std::string(error ? error->message : "the exchange failed") + ": " + url;
}

struct Exchange {
  guint status = 0;
  std::string location;  // a redirect's target, resolved
  std::string body;
};

// One GET of `url`, its body read whole unless it is a redirect.
tl::expected<Exchange, HttpFailure> exchange(SoupSession* session, const HttpRequest& request,
                                             const std::string& url, Watchdog& watchdog) {
  GUniquePtr<GError> error;
  GUniquePtr<GUri> uri(
      g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), GErrorOut(error)));
  if (!uri) return failure("not an address the HTTP client can ask: " + url);
  auto message = GObjectPtr<SoupMessage>::adopt(soup_message_new_from_uri("GET", uri.get()));
  // Each redirect is followed here, so that its address is checked first.
  soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
  soup_message_headers_replace(soup_message_get_request_headers(message.get()), "Accept",
                               std::string(request.accept).c_str());

  auto stream = GObjectPtr<GInputStream>::adopt(
      soup_session_send(session, message.get(), watchdog.cancellable(), GErrorOut(error)));
  if (!stream) return failure(ended_text(watchdog.reason(), url, error.get()));

  Exchange reply;
  reply.status = soup_message_get_status(message.get());
  SoupMessageHeaders* headers = soup_message_get_response_headers(message.get());
  if (is_redirect(reply.status)) {
    if (const char* location = soup_message_headers_get_one(headers, "Location")) {
      GUniquePtr<gchar> resolved(
          g_uri_resolve_relative(url.c_str(), location, G_URI_FLAGS_NONE, nullptr));
      if (resolved) reply.location = resolved.get();
    }
    if (!reply.location.empty()) return reply;
  }
  // A declared length past the limit is refused before the body comes.
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
      static_cast<std::size_t>(soup_message_headers_get_content_length(headers)) >
          request.body_limit)
    return too_large(url, request.body_limit);

  char buffer[16384];
  for (;;) {
    const gssize count = g_input_stream_read(stream.get(), buffer, sizeof buffer,
                                             watchdog.cancellable(), GErrorOut(error));
    if (count < 0) return failure(ended_text(watchdog.reason(), url, error.get()));
    if (count == 0) break;
    const auto length = static_cast<std::size_t>(count);
    if (reply.body.size() + length > request.body_limit) return too_large(url, request.body_limit);
    reply.body.append(buffer, length);
    watchdog.arrived(length);
  }
  return reply;
}

}  // namespace

tl::expected<HttpResponse, HttpFailure> http_get(const HttpRequest& request) {
  const Clock::time_point deadline = Clock::now() + request.timeout;
  std::string url = request.url;
  if (auto allowed = check_update_address(url); !allowed) return failure(allowed.error());

  // The session belongs to this thread: made, used and dropped here, with
  // this thread's own main context, apart from the windows' loop. It looks
  // each address up in the desktop's proxy settings through GLib's resolver,
  // as the engine does for pages, and checks certificates against the
  // system's.
  auto context = GUniquePtr<GMainContext>(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  auto session = GObjectPtr<SoupSession>::adopt(
      soup_session_new_with_options("user-agent", "kestrow-desktop", nullptr));
  Watchdog watchdog(deadline, request.stall_limit, request.stop);

  tl::expected<HttpResponse, HttpFailure> result = failure("no request was made");
  for (int redirects = 0;; ++redirects) {
    auto reply = exchange(session.get(), request, url, watchdog);
    if (!reply) {
      result = tl::unexpected(reply.error());
      break;
    }
    if (reply->location.empty()) {
      result = HttpResponse{.status = reply->status, .body = std::move(reply->body)};
      break;
    }
    if (redirects >= request.redirect_limit) {
      result = failure("more than " + std::to_string(request.redirect_limit) + " redirects from " +
                       request.url);
      break;
    }
    if (auto allowed = check_update_address(reply->location, url); !allowed) {
      result = failure(allowed.error());
      break;
    }
    url = std::move(reply->location);
  }
  session.reset();
  g_main_context_pop_thread_default(context.get());
  return result;
}

}  // namespace kestrow::platform
