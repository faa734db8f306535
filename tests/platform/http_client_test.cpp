// The updater's HTTP client against a small HTTP server on loopback, run here
// on a thread of its own: statuses, redirects, limits, stalls, and proxies
// found per address through GLib's proxy resolver.

#include "platform/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace kestrow::platform {
namespace {

using namespace std::chrono_literals;

// One HTTP/1.0 exchange per connection: reads the request head, then sends
// what `answer` gives for it, a piece at a time with a pause after each.
class LoopbackServer {
 public:
  // The pause follows every piece, the last one included, so the connection closes only after it.
  // With a pause of zero the pieces go out back to back.
  struct Reply {
    std::vector<std::string> pieces;
    std::chrono::milliseconds pause{0};
  };
  using Answer = std::function<Reply(const std::string& request)>;

  // The serving thread starts last, once the socket listens and the port is known. A test can
  // therefore use url() as soon as the constructor returns, and a client that connects early waits
  // in the listen queue.
  explicit LoopbackServer(Answer answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero here, so the kernel picks a free one at bind. getsockname then writes it
    // back into the same struct.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters: the flag is set first, then shutdown wakes a thread blocked in accept4,
  // whose error ends serve(). The join comes last and may wait out the pause of a piece just sent.
  ~LoopbackServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Gives a copy made under the lock, because the serving thread may append while a test reads.
  std::vector<std::string> requests() {
    std::lock_guard guard(lock_);
    return requests_;
  }

 private:
  // Handles one connection at a time, so a later client waits in the listen queue until the
  // earlier reply is sent or given up.
  void serve() {
    while (!stopping_) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      std::string request;
      char buffer[4096];
      // The head may come in several reads, so they are joined until the blank line shows up. If
      // the client closes first, whatever has arrived is still recorded and answered.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t count = ::read(connection, buffer, sizeof buffer);
        if (count <= 0) break;
        request.append(buffer, static_cast<std::size_t>(count));
      }
      {
        std::lock_guard guard(lock_);
        // Recorded before anything is sent, so a test that has its reply will also find the
        // request in requests().
        requests_.push_back(request);
      }
      const Reply reply = answer_(request);
      for (const std::string& piece : reply.pieces) {
        // A client that hits a limit hangs up in the middle of a reply. MSG_NOSIGNAL turns that
        // into a failed send, which ends the loop, where SIGPIPE would kill the whole test
        // program.
        if (stopping_ || ::send(connection, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;
        std::this_thread::sleep_for(reply.pause);
      }
      ::close(connection);
    }
  }

  Answer answer_;
  int listener_ = -1;
  int port_ = 0;
  // Written by the destructor on the test's thread and read by the serving thread, hence atomic.
  std::atomic<bool> stopping_{false};
  std::mutex lock_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// Builds a complete reply in one piece, with the length taken from the body: "no" gives
// Content-Length: 2. Each line in `headers` must end in its own \r\n, since the blank line that
// closes the head is added straight after.
LoopbackServer::Reply whole(const std::string& status, const std::string& body,
                            const std::string& headers = "") {
  return {{"HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           headers + "\r\n" + body},
          0ms};
}

// The tests below count against these numbers: a body of 1001 bytes is one too many, and a fourth
// redirect is one too many. The default stop token has no source, so no stop can be requested
// unless a test puts in another.
HttpRequest request_for(const std::string& url) {
  return HttpRequest{.url = url,
                     .accept = "application/json",
                     .timeout = 10s,
                     .stall_limit = 10s,
                     .body_limit = 1000,
                     .redirect_limit = 3,
                     .stop = {}};
}

// The desktop's proxy settings, as the environment gives them to GLib's
// resolver here; none unless a test sets them.
class ProxySettings {
 public:
  // The environment belongs to the whole process, so the object has to live as long as the
  // requests it is meant for.
  ProxySettings(const std::string& http_proxy, const std::string& no_proxy) {
    ::setenv("http_proxy", http_proxy.c_str(), 1);
    ::setenv("no_proxy", no_proxy.c_str(), 1);
  }
  // Clears both variables so that tests run later in the same process don't inherit this proxy.
  ~ProxySettings() {
    ::unsetenv("http_proxy");
    ::unsetenv("no_proxy");
  }
};

TEST(HttpClient, GivesTheStatusAndBodyAndSendsTheAcceptHeader) {
  LoopbackServer server([](const std::string& request) {
    // The space after the path makes the match exact: "/none" matches but "/nonesuch" would not.
    if (request.starts_with("GET /none ")) return whole("204 No Content", "");
    if (request.starts_with("GET /missing ")) return whole("404 Not Found", "no");
    return whole("200 OK", R"({"version": "1.0.11"})");
  });
  for (const auto& [path, status, body] : std::vector<std::tuple<std::string, long, std::string>>{
           {"/latest.json", 200, R"({"version": "1.0.11"})"},
           {"/none", 204, ""},
           {"/missing", 404, "no"}}) {
    // A 404 must come back as a reply with its status and body. The error side is for exchanges
    // that could not be completed or were refused.
    auto reply = http_get(request_for(server.url(path)));
    ASSERT_TRUE(reply) << path << ": " << reply.error().text;
    EXPECT_EQ(reply->status, status) << path;
    EXPECT_EQ(reply->body, body) << path;
  }
  // The line breaks on both sides make this match a whole header line, not part of a longer value.
  EXPECT_NE(server.requests().front().find("\r\nAccept: application/json\r\n"), std::string::npos);
}

TEST(HttpClient, FollowsRedirectsWithinTheLimit) {
  // Each /hopN up to /hop5 points to /hopN+1, and /hop6 falls through to the final page.
  LoopbackServer server([](const std::string& request) {
    for (int hop = 1; hop <= 5; ++hop)
      if (request.starts_with("GET /hop" + std::to_string(hop) + " "))
        return whole("302 Found", "", "Location: /hop" + std::to_string(hop + 1) + "\r\n");
    return whole("200 OK", "arrived");
  });
  // /hop3 goes to /hop4, /hop5 and /hop6: three redirects, exactly the limit. Starting at /hop1
  // takes five.
  auto three = http_get(request_for(server.url("/hop3")));
  ASSERT_TRUE(three) << three.error().text;
  EXPECT_EQ(three->body, "arrived");
  auto five = http_get(request_for(server.url("/hop1")));
  ASSERT_FALSE(five);
  EXPECT_FALSE(five.error().body_too_large);
}

TEST(HttpClient, RefusesABodyPastTheLimit) {
  LoopbackServer server([](const std::string& request) {
    if (request.starts_with("GET /declared ")) return whole("200 OK", std::string(1001, 'x'));
    // No length given: the body is refused as it arrives.
    return LoopbackServer::Reply{
        {"HTTP/1.0 200 OK\r\n\r\n", std::string(600, 'x'), std::string(600, 'x')}, 0ms};
  });
  // The declared length of 1001 is already past the limit of 1000. Without a length, the first 600
  // bytes fit and the second 600 make 1200, so the client has to keep a running total across
  // reads.
  for (const char* path : {"/declared", "/undeclared"}) {
    auto reply = http_get(request_for(server.url(path)));
    ASSERT_FALSE(reply) << path;
    EXPECT_TRUE(reply.error().body_too_large) << path;
  }
}

TEST(HttpClient, GivesUpOnAServerThatTrickles) {
  // One byte a second: well under a byte a second once the pauses count.
  LoopbackServer server([](const std::string&) {
    std::vector<std::string> bytes = {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n"};
    // At 1.5 seconds a piece the full body would take about 150 seconds, so it is the client's
    // limits that end each request.
    for (int index = 0; index < 100; ++index) bytes.emplace_back("x");
    return LoopbackServer::Reply{bytes, 1500ms};
  });
  // Each round makes one limit short and puts the other out at 30 seconds, so the error text shows
  // which of them fired.
  for (const auto& [timeout, stall, why] : {std::tuple{2s, 30s, "the request timed out: "},
                                            std::tuple{30s, 2s, "the transfer stalled: "}}) {
    HttpRequest request = request_for(server.url("/latest.json"));
    request.timeout = timeout;
    request.stall_limit = stall;
    const auto started = std::chrono::steady_clock::now();
    auto reply = http_get(request);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text, why + server.url("/latest.json"));
    EXPECT_FALSE(reply.error().body_too_large);
    // Ten seconds lies between the short limit of 2 and the long one of 30, so waiting for the
    // wrong limit fails here.
    EXPECT_LT(took, 10s);
  }
}

TEST(HttpClient, AsksNoAddressOffThisMachineOverPlainHttp) {
  // Whatever names the address: the endpoint, the manifest's package, or a
  // redirect. Nothing is sent there, and the failure says why.
  LoopbackServer server([](const std::string& request) {
    // Both redirects are served from loopback, so the first request is allowed and it is the
    // target of the redirect that gets refused.
    if (request.starts_with("GET /away "))
      return whole("302 Found", "", "Location: http://kestrow.com/package.tar.gz\r\n");
    if (request.starts_with("GET /file "))
      return whole("302 Found", "", "Location: file:///etc/passwd\r\n");
    return whole("200 OK", "here");
  });
  struct Case {
    std::string url;
    std::string failure;
  };
  // After a redirect the message must quote the address that was refused, not the one first asked
  // for.
  const std::vector<Case> cases = {
      {"http://kestrow.com/downloads/linux/latest.json",
       "plain http is refused off this machine: "
       "\"http://kestrow.com/downloads/linux/latest.json\""},
      {server.url("/away"),
       "plain http is refused off this machine: \"http://kestrow.com/package.tar.gz\""},
      {server.url("/file"), "\"file:///etc/passwd\" is not an https address"},
  };
  for (const Case& c : cases) {
    auto reply = http_get(request_for(c.url));
    ASSERT_FALSE(reply) << c.url;
    EXPECT_EQ(reply.error().text, c.failure);
    EXPECT_FALSE(reply.error().body_too_large);
  }
  // The two are /away and /file. The first case is refused by its own address and does not come to
  // this server.
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(HttpClient, EndsSoonWhenAskedToStop) {
  LoopbackServer server([](const std::string&) {
    std::vector<std::string> bytes = {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n"};
    for (int index = 0; index < 100; ++index) bytes.emplace_back("x");
    return LoopbackServer::Reply{bytes, 500ms};
  });
  std::stop_source stop;
  HttpRequest request = request_for(server.url("/package.tar.gz"));
  request.stop = stop.get_token();
  // The thread holds `stop` by reference, so `stop` is declared first. The jthread is then
  // destroyed, and joined, before it.
  std::jthread stopper([&stop] {
    // The stop falls inside the 500 ms pause after the head, so the client has to notice it while
    // no data is coming in.
    std::this_thread::sleep_for(300ms);
    stop.request_stop();
  });
  const auto started = std::chrono::steady_clock::now();
  auto reply = http_get(request);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().text, "the request was stopped: " + server.url("/package.tar.gz"));
  // Well under the 10 second timeout and the 50 seconds or so the body would take, so only the
  // stop can end it this early.
  EXPECT_LT(took, 3s);
}

// A TLS server on loopback whose certificate no authority signed: openssl's
// own test server, with a certificate made for it in a temporary folder.
class UntrustedTlsServer {
 public:
  // s_server is given its port on the command line, so a free one is found first by binding to
  // port zero, reading the number back and closing the socket.
  UntrustedTlsServer() {
    // mkdtemp replaces the X's inside the string itself, so `pattern` holds the real folder name
    // afterwards. An empty folder_ records that it failed.
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrow-tls-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data()) ? pattern : "";
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::close(listener);
    const std::string made =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-keyout " +
        folder_ + "/key.pem -out " + folder_ + "/cert.pem 2>/dev/null";
    // Without a folder the command is not run at all, as its paths would then start at the root.
    ready_ = !folder_.empty() && std::system(made.c_str()) == 0;
    if (!ready_) return;
    server_ = ::fork();
    // The child becomes openssl. If exec fails, _exit ends the child at once, so it doesn't carry
    // on as a second copy of the test program.
    if (server_ == 0) {
      const std::string accept = std::to_string(port_);
      const std::string cert = folder_ + "/cert.pem";
      const std::string key = folder_ + "/key.pem";
      ::execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(),
               "-cert", cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Ready once it takes connections.
    ready_ = false;
    // Up to 100 tries 50 ms apart, so about five seconds at most. Each try uses a fresh socket.
    for (int tries = 0; tries < 100 && !ready_; ++tries) {
      const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
      ready_ = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(probe);
      if (!ready_) std::this_thread::sleep_for(50ms);
    }
  }
  // Waiting for the child after the signal reaps it, and means the server is gone before its key
  // and certificate are deleted.
  ~UntrustedTlsServer() {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  bool ready() const { return ready_; }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::string folder_;
  int port_ = 0;
  pid_t server_ = -1;
  bool ready_ = false;
};

TEST(HttpClient, RefusesAServerWhoseCertificateNobodyVouchesFor) {
  UntrustedTlsServer server;
  ASSERT_TRUE(server.ready());
  auto reply = http_get(request_for(server.url("/latest.json")));
  ASSERT_FALSE(reply);
  EXPECT_FALSE(reply.error().body_too_large);
  // Checking the wording keeps a refused connection or a timeout from passing as a rejected
  // certificate.
  EXPECT_NE(reply.error().text.find("certificate"), std::string::npos) << reply.error().text;
}

TEST(HttpClient, GoesThroughTheProxyTheDesktopNamesForEachAddress) {
  // A proxy that serves an address nobody could reach, and sends one of its
  // pages to the loopback server, which the settings reach directly.
  LoopbackServer direct([](const std::string&) { return whole("200 OK", "direct"); });
  // A client talking to a proxy puts the full address in the request line, which is how this
  // handler recognises /moved.
  LoopbackServer proxy([&direct](const std::string& request) {
    if (request.starts_with("GET http://updates.kestrow.localhost/moved "))
      return whole("301 Moved Permanently", "", "Location: " + direct.url("/there") + "\r\n");
    return whole("200 OK", "through the proxy");
  });
  ProxySettings settings(proxy.url(""), "127.0.0.1");

  // (A .localhost name: plain http is for this machine only.)
  auto served = http_get(request_for("http://updates.kestrow.localhost/latest.json"));
  ASSERT_TRUE(served) << served.error().text;
  EXPECT_EQ(served->body, "through the proxy");
  EXPECT_TRUE(
      proxy.requests().front().starts_with("GET http://updates.kestrow.localhost/latest.json "));

  auto moved = http_get(request_for("http://updates.kestrow.localhost/moved"));
  ASSERT_TRUE(moved) << moved.error().text;
  EXPECT_EQ(moved->body, "direct");
  // `direct` saw only /there, and the proxy saw /latest.json and /moved. A client that chose its
  // proxy once per request would have sent /there to the proxy as well and got the other body.
  EXPECT_EQ(direct.requests().size(), 1u);
  EXPECT_EQ(proxy.requests().size(), 2u);
}

}  // namespace
}  // namespace kestrow::platform
