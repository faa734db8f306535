#include "server/server_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "config/build_settings.h"

namespace kestrow {
namespace {

using namespace std::literals;

const std::string enter_address = "Enter the server's address.";
const std::string use_https = "Use https:// (plain http:// only works for localhost).";
const std::string without_path =
    "Enter the server's address without a path, like https://kestrow.example.com.";

std::string not_a_web_address(std::string_view entry) {
  return "\u201C" + std::string(entry) +
         "\u201D isn't a web address, like https://kestrow.example.com.";
}

TEST(ParseServerAddress, AcceptsServerAddressesAndExplainsTheRest) {
  struct Case {
    std::string_view text;
    std::string expected;  // the address's text when accepted, else the message
    bool accepted;
  };
  const Case cases[] = {
      // White space and slashes around the entry; no scheme means https.
      {"  example-host.test/  ", "https://example-host.test/", true},
      {"\u00A0\u3000example-host.test\u2003\n", "https://example-host.test/", true},
      {"example-host.test///", "https://example-host.test/", true},
      {"https:///example-host.test", "https://example-host.test/", true},
      {"example-host.test:8443", "https://example-host.test:8443/", true},
      {"https://example-host.test:443", "https://example-host.test/", true},
      {"example-host.test:0", "https://example-host.test:0/", true},
      {"HTTPS://EXAMPLE-HOST.TEST", "https://example-host.test/", true},
      {"B\u00FCcher.example", "https://xn--bcher-kva.example/", true},
      {"[2001:DB8::1]:8443", "https://[2001:db8::1]:8443/", true},
      {"localhost:3000", "https://localhost:3000/", true},
      // Plain http for loopback hosts, as the parser normalised them.
      {"http://localhost:3000", "http://localhost:3000/", true},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/", true},
      {"http://[::1]:3000", "http://[::1]:3000/", true},
      {"http://[0:0:0:0:0:0:0:1]", "http://[::1]/", true},
      {"http://LOCALHOST", "http://localhost/", true},
      {"HTTP://localhost:80/", "http://localhost/", true},
      {"http://web.localhost", "http://web.localhost/", true},
      {"http://127.1", "http://127.0.0.1/", true},
      {"http://0x7f.0.0.1", "http://127.0.0.1/", true},
      {"http://192.168.1.10", use_https, false},
      {"http://localhost.test", use_https, false},
      {"http://localhost.", use_https, false},
      {"http://evil-localhost", use_https, false},
      {"http://127.0.0.2", use_https, false},
      {"http://127.0.0.1.nip.io", use_https, false},
      {"http://[2001:db8::1]", use_https, false},
      {"http://user@192.168.1.10", use_https, false},
      // Anything after the origin.
      {"example-host.test/app", without_path, false},
      {"https://example-host.test/app/", without_path, false},
      {"example-host.test?x=1", without_path, false},
      {"example-host.test/?", without_path, false},
      {"https://example-host.test#", without_path, false},
      {"example-host.test/#top", without_path, false},
      {"http://localhost:3000/app", without_path, false},
      // Not a web address: the message quotes the entry as trimmed.
      {"ftp://example-host.test", not_a_web_address("ftp://example-host.test"), false},
      {"\tftp://example-host.test//  ", not_a_web_address("ftp://example-host.test"), false},
      {"https://user:secret@example-host.test",
       not_a_web_address("https://user:secret@example-host.test"), false},
      {"https://:secret@example-host.test", not_a_web_address("https://:secret@example-host.test"),
       false},
      {"http://user@localhost:3000", not_a_web_address("http://user@localhost:3000"), false},
      {"mailto:someone", not_a_web_address("mailto:someone"), false},
      {"javascript:alert(1)", not_a_web_address("javascript:alert(1)"), false},
      {"file:///etc/passwd", not_a_web_address("file:///etc/passwd"), false},
      {"kestrow://app/tasks/7", not_a_web_address("kestrow://app/tasks/7"), false},
      {"example-host.test:65536", not_a_web_address("example-host.test:65536"), false},
      {"exa mple-host.test", not_a_web_address("exa mple-host.test"), false},
      {"https://exa<mple-host.test", not_a_web_address("https://exa<mple-host.test"), false},
      {"https://[::1", not_a_web_address("https://[::1"), false},
      // Nothing left to parse.
      {"", enter_address, false},
      {"   ", enter_address, false},
      {"\u2003\n", enter_address, false},
      {"///", enter_address, false},
      // The slashes go before the "://" test, so a scheme alone reads as a
      // host name.
      {"https://", "https://https/", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto address = parse_server_address(c.text);
    if (c.accepted) {
      ASSERT_TRUE(address) << address.error();
      EXPECT_EQ(address->href(), c.expected);
      // The bare form, as saved in the settings file, reads back as the same address.
      const auto saved = parse_server_address(bare_form(*address));
      ASSERT_TRUE(saved) << saved.error();
      EXPECT_EQ(saved->href(), c.expected);
    } else {
      ASSERT_FALSE(address) << address->href();
      EXPECT_EQ(address.error(), c.expected);
    }
  }
}

TEST(BareForm, DropsEveryTrailingSlash) {
  struct Case {
    std::string_view text;
    std::string_view bare;
  };
  const Case cases[] = {
      {"https://example-host.test/", "https://example-host.test"},
      {"https://example-host.test:8443/", "https://example-host.test:8443"},
      {"http://[::1]:3000/", "http://[::1]:3000"},
      {"https://example-host.test//", "https://example-host.test"},
      {"https://example-host.test/app/", "https://example-host.test/app"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto address = url::parse(c.text);
    ASSERT_TRUE(address);
    EXPECT_EQ(bare_form(*address), c.bare);
  }
}

TEST(ResolveServer, PrefersEnvironmentThenSavedThenDefault) {
  const std::optional<std::string_view> env_valid = "  env-host.test/ "sv;
  const std::optional<std::string_view> env_not_allowed = "http://192.168.1.10"sv;
  const std::optional<std::string_view> env_invalid_utf8 = "https://env-host.test\xFF"sv;
  const std::optional<std::string_view> env_empty = ""sv;
  const std::optional<std::string_view> env_absent;
  const Stored saved_valid{"https://saved-host.test:8443", 1.25};
  const Stored saved_with_path{"https://saved-host.test/app", std::nullopt};
  const Stored saved_absent{std::nullopt, 1.25};

  struct Case {
    std::optional<std::string_view> environment;
    const Stored& stored;
    std::string_view expected;
  };
  const Case cases[] = {
      {env_valid, saved_valid, "https://env-host.test"},
      {env_valid, saved_with_path, "https://env-host.test"},
      {env_valid, saved_absent, "https://env-host.test"},
      {env_not_allowed, saved_valid, "https://saved-host.test:8443"},
      {env_not_allowed, saved_with_path, "https://default-host.test"},
      {env_not_allowed, saved_absent, "https://default-host.test"},
      {env_invalid_utf8, saved_valid, "https://saved-host.test:8443"},
      {env_invalid_utf8, saved_with_path, "https://default-host.test"},
      {env_invalid_utf8, saved_absent, "https://default-host.test"},
      {env_empty, saved_valid, "https://saved-host.test:8443"},
      {env_absent, saved_valid, "https://saved-host.test:8443"},
      {env_absent, saved_with_path, "https://default-host.test"},
      {env_absent, saved_absent, "https://default-host.test"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.environment.value_or("(absent)")) + " / " +
                 c.stored.url.value_or("(absent)"));
    EXPECT_EQ(bare_form(resolve_server(c.environment, c.stored, "https://default-host.test")),
              c.expected);
  }
}

// The program cannot run with a default that is not a server address, and it
// is compared with other addresses in its bare form.
TEST(ResolveServer, BuildDefaultIsABareServerAddress) {
  const auto address = parse_server_address(build::default_server);
  ASSERT_TRUE(address) << address.error();
  EXPECT_EQ(bare_form(*address), build::default_server);
  EXPECT_EQ(bare_form(resolve_server(std::nullopt, Stored{}, build::default_server)),
            build::default_server);
}

}  // namespace
}  // namespace kestrow
