#include "web/app_origins.h"

#include <gtest/gtest.h>

#include <vector>

#include "parsed_url.h"

namespace kestrow {
namespace {

using test::parsed;

std::vector<std::string> serialised(const std::vector<url::Origin>& origins) {
  std::vector<std::string> texts;
  for (const url::Origin& origin : origins) texts.push_back(origin.serialize());
  return texts;
}

TEST(ApiHostAdmissible, AdmitsTheServersSiteOnly) {
  struct Case {
    std::string_view server_host;
    std::string_view api_host;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {"app.example.com", "app.example.com", true},
      {"app.example.com", "api.example.com", true},
      {"app.example.com", "example.com", true},
      {"app.example.com", "eu.api.example.com", true},
      {"app.example.com", "badexample.com", false},
      {"app.example.com", "example.com.evil.test", false},
      {"app.example.com", "evil.test", false},
      {"app.example.com", "com", false},
      {"app.example.com", "xample.com", false},
      // A two-label server host is its own parent.
      {"example.com", "api.example.com", true},
      {"example.com", "example.com", true},
      {"example.com", "other.com", false},
      {"a.b.example.co.uk", "b.example.co.uk", true},
      {"a.b.example.co.uk", "api.b.example.co.uk", true},
      {"a.b.example.co.uk", "example.co.uk", false},
      // Hosts without a dot, and addresses, match only themselves.
      {"localhost", "localhost", true},
      {"localhost", "api.localhost", false},
      {"app.localhost", "localhost", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "localhost", false},
      {"10.0.0.1", "10.0.0.2", false},
      // Without the address rule these would pass as parent domain and subdomain.
      {"10.0.0.1", "0.0.1", false},
      {"10.0.0.1", "20.0.0.1", false},
      {"[::1]", "[::1]", true},
      {"[::1]", "[::2]", false},
      {"[::ffff:1.2.3.4]", "2.3.4", false},
      {"[::ffff:1.2.3.4]", "[::ffff:102:304]", true},
      // A host's kind counts, not only its text: "1.2.3.4" as the opaque
      // host of a non-special address is no IPv4 address, nor on the site.
      {"1.2.3.4", "web+x://1.2.3.4", false},
      {"app.example.com", "web+x://api.example.com", false},
      // A parent that is a public suffix is shared by strangers: a server
      // at example.co.uk admits no other *.co.uk host, one on a hosting
      // service's subdomain no other customer's.
      {"example.co.uk", "other.co.uk", false},
      {"example.co.uk", "co.uk", false},
      {"example.co.uk", "example.co.uk", true},
      {"example.co.uk", "api.example.co.uk", true},
      {"team.github.io", "attacker.github.io", false},
      {"team.github.io", "api.team.github.io", true},
      {"app.example.github.io", "api.example.github.io", true},
      {"app.city.kawasaki.jp", "other.city.kawasaki.jp", true},
      // A top-level name the list does not know is no public suffix.
      {"app.example.internal", "api.example.internal", true},
      // Four short labels of hex letters are still a domain name.
      {"a.b.c.d", "x.b.c.d", true},
  };
  // A host is written alone for an https address, or as a whole address.
  const auto host_of = [](std::string_view text) {
    const std::string address = text.find("://") == std::string_view::npos
                                    ? "https://" + std::string(text) + "/"
                                    : std::string(text);
    return parsed(address).host.value_or(url::Host{});
  };
  for (const Case& c : cases) {
    EXPECT_EQ(api_host_admissible(host_of(c.server_host), host_of(c.api_host)), c.admitted)
        << c.server_host << " / " << c.api_host;
  }
}

TEST(AdmitApiOrigin, AppendsTheApiOriginWithItsOwnPortOnceAndInOrder) {
  const url::Url server = parsed("https://app.example.com/");
  AppOrigins origins(server.origin());
  admit_api_origin(origins, server, parsed("https://api.example.com:9443/"));
  admit_api_origin(origins, server, parsed("https://api.example.com:9443/"));
  admit_api_origin(origins, server, parsed("https://badexample.com/"));
  admit_api_origin(origins, server, parsed("https://example.com/"));
  admit_api_origin(origins, server, parsed("https://app.example.com/"));
  EXPECT_EQ(serialised(origins.snapshot()),
            (std::vector<std::string>{"https://app.example.com", "https://api.example.com:9443",
                                      "https://example.com"}));
}

TEST(AdmitApiOrigin, ALoopbackServerAdmitsItsOwnHostOnAnyPort) {
  const url::Url server = parsed("http://localhost:8080/");
  AppOrigins origins(server.origin());
  admit_api_origin(origins, server, parsed("http://localhost:9000/"));
  admit_api_origin(origins, server, parsed("http://127.0.0.1:9000/"));
  EXPECT_EQ(serialised(origins.snapshot()),
            (std::vector<std::string>{"http://localhost:8080", "http://localhost:9000"}));
}

TEST(AdmitApiOrigin, AddressesWithoutAHostOrAnOriginAddNothing) {
  const url::Url server = parsed("https://app.example.com/");
  AppOrigins origins(server.origin());
  admit_api_origin(origins, server, parsed("mailto:api@example.com"));
  admit_api_origin(origins, parsed("about:blank"), parsed("https://api.example.com/"));
  origins.admit(parsed("data:text/plain,x").origin());
  EXPECT_EQ(serialised(origins.snapshot()), std::vector<std::string>{"https://app.example.com"});
}

}  // namespace
}  // namespace kestrow
