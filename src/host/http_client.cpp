#include "host/http_client.h"

#include <curl/curl.h>
#include <gio/gio.h>

#include <memory>
#include <mutex>

#include "host/gobject_ptr.h"
#include "update/update_address.h"

namespace kestrow::host {

namespace {

using Clock = std::chrono::steady_clock;

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlDeleter>;

void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

tl::unexpected<HttpFailure> failure(std::string text) {
  return tl::unexpected(HttpFailure{.body_too_large = false, .text = std::move(text)});
}

// The proxy the desktop names for `url`, as libcurl writes it: "" for a
// direct connection (which also keeps libcurl from reading proxy variables of
// its own), or nothing when the settings name no kind libcurl speaks.
tl::expected<std::string, std::string> proxy_for(const std::string& url) {
  GProxyResolver* resolver = g_proxy_resolver_get_default();
  GUniquePtr<GError> error;
  GUniquePtr<gchar*> proxies(
      g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, GErrorOut(error)));
  if (!proxies) return tl::unexpected("no proxy settings for " + url + ": " + error->message);
  for (gchar** proxy = proxies.get(); *proxy; ++proxy) {
    const std::string_view uri(*proxy);
    if (uri == "direct://") return std::string();
    for (std::string_view scheme : {"http://", "https://", "socks4://", "socks4a://", "socks5://"})
      if (uri.starts_with(scheme)) {
        // GLib's SOCKS 5 hands the host name to the proxy, as socks5h does.
        if (scheme == "socks5://") return "socks5h://" + std::string(uri.substr(scheme.size()));
        return std::string(uri);
      }
    // "socks://" leaves the version open; version 5 is the one to try first.
    if (uri.starts_with("socks://")) return "socks5h://" + std::string(uri.substr(8));
  }
  return tl::unexpected("the proxy settings name no proxy the updater can use for " + url);
}

// What one exchange collects as libcurl hands it over.
struct Exchange {
  std::size_t limit = 0;
  std::string body;
  bool too_large = false;
  std::stop_token stop;

  // libcurl calls this at least once a second, even while nothing arrives.
  static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    return static_cast<Exchange*>(self)->stop.stop_requested() ? 1 : 0;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) noexcept {
    auto& exchange = *static_cast<Exchange*>(self);
    const std::size_t length = size * count;
    if (exchange.body.size() + length > exchange.limit) {
      exchange.too_large = true;
      return 0;  // libcurl ends the transfer with a write error
    }
    try {
      exchange.body.append(data, length);
    } catch (...) {
      return 0;
    }
    return length;
  }
};

std::string curl_text(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  if (detail && *detail) text += std::string(": ") + detail;
  return text;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

tl::expected<HttpResponse, HttpFailure> http_get(const HttpRequest& request) {
  initialise_curl_once();
  const Clock::time_point deadline = Clock::now() + request.timeout;
  std::string url = request.url;
  if (auto allowed = check_update_address(url); !allowed) return failure(allowed.error());

  for (int redirects = 0;; ++redirects) {
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) return failure("the request timed out: " + url);
    auto proxy = proxy_for(url);
    if (!proxy) return failure(proxy.error());

    CurlHandle handle(curl_easy_init());
    if (!handle) return failure("the HTTP client could not start");
    CURL* curl = handle.get();
    Exchange exchange{
        .limit = request.body_limit, .body = {}, .too_large = false, .stop = request.stop};
    char detail[CURL_ERROR_SIZE] = {};
    CurlList headers(
        curl_slist_append(nullptr, ("Accept: " + std::string(request.accept)).c_str()));

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy->c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "kestrow-desktop");
    // Each redirect is followed here, so its address gets its own proxy.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(
        curl, CURLOPT_LOW_SPEED_TIME,
        static_cast<long>(
            std::chrono::duration_cast<std::chrono::seconds>(request.stall_limit).count()));
    // Worker threads must not get the SIGALRM of libcurl's own name lookups.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Exchange::on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Exchange::on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    // A declared length past the limit is refused before the body comes.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.body_limit));

    const CURLcode code = curl_easy_perform(curl);
    if (exchange.too_large || code == CURLE_FILESIZE_EXCEEDED)
      return tl::unexpected(HttpFailure{.body_too_large = true,
                                        .text = "the reply from " + url + " is larger than " +
                                                std::to_string(request.body_limit) + " bytes"});
    if (code == CURLE_ABORTED_BY_CALLBACK) return failure("the request was stopped: " + url);
    if (code != CURLE_OK) return failure(curl_text(code, detail));

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (!is_redirect(status) || !location)
      return HttpResponse{.status = status, .body = std::move(exchange.body)};
    if (redirects >= request.redirect_limit)
      return failure("more than " + std::to_string(request.redirect_limit) + " redirects from " +
                     request.url);
    if (auto allowed = check_update_address(location, url); !allowed)
      return failure(allowed.error());
    url = location;
  }
}

}  // namespace kestrow::host
