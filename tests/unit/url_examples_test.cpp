// The URL parser on examples from the URL Standard's text and on the URLs
// this program handles: origins, absent versus empty query and fragment,
// hosts, ports, form-urlencoded serialisation and hostile input.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "parsed_url.h"
#include "url/url.h"

namespace kestrow::url {
namespace {

using test::parsed;

struct OriginCase {
  std::string_view input;
  std::string_view serialized;  // "null" for an opaque origin
};

TEST(UrlOrigin, IsTheTupleForWebSchemesAndOpaqueOtherwise) {
  const OriginCase cases[] = {
      {"https://example.com/a?b#c", "https://example.com"},
      {"https://example.com:443/", "https://example.com"},
      {"http://example.com:8080/", "http://example.com:8080"},
      {"HTTP://User:Pass@EXAMPLE.com:80/", "http://example.com"},
      {"ws://example.com:80/socket", "ws://example.com"},
      {"wss://example.com:444/", "wss://example.com:444"},
      {"ftp://example.com/file", "ftp://example.com"},
      {"http://[::1]:3000/", "http://[::1]:3000"},
      {"http://127.1/", "http://127.0.0.1"},
      {"https://faß.example/", "https://xn--fa-hia.example"},
      {"file:///home/user/file.txt", "null"},
      {"kestrow-local://localhost/server.html", "null"},
      {"kestrow://app/tasks/7", "null"},
      {"about:blank", "null"},
      {"data:text/html,<p>hi</p>", "null"},
      {"mailto:someone@example.com", "null"},
      {"tel:+1-555-0100", "null"},
      // A blob URL takes the origin of its inner URL when that is http(s).
      {"blob:https://whatwg.org/d0360e2f-caee-469f-9a2f-87d5b0456f6f", "https://whatwg.org"},
      {"blob:http://example.org:88/x", "http://example.org:88"},
      {"blob:https://example.com:443/x", "https://example.com"},
      {"blob:ftp://example.com/x", "null"},
      {"blob:wss://example.com/x", "null"},
      {"blob:file:///tmp/x", "null"},
      {"blob:blob:https://example.com/x", "null"},
      {"blob:d3958f5c-0777-0845-9dcf-2cb28783acaf", "null"},
      {"blob:kestrow-local://localhost/x", "null"},
  };
  for (const OriginCase& test : cases) {
    const Origin origin = parsed(test.input).origin();
    EXPECT_EQ(origin.serialize(), test.serialized) << test.input;
    EXPECT_EQ(origin.opaque, test.serialized == "null") << test.input;
  }
}

TEST(UrlOrigin, TupleHoldsSchemeHostAndNonDefaultPort) {
  const Origin with_port = parsed("https://Example.COM:8443/x").origin();
  EXPECT_FALSE(with_port.opaque);
  EXPECT_EQ(with_port.scheme, "https");
  EXPECT_EQ(with_port.host, "example.com");
  EXPECT_EQ(with_port.port, std::optional<std::uint16_t>(8443));

  const Origin default_port = parsed("http://example.com:80/").origin();
  EXPECT_EQ(default_port.port, std::nullopt);
}

TEST(UrlOrigin, EqualityComparesTuplesAndNeverMatchesAnOpaqueOrigin) {
  const Origin app = parsed("https://app.example/").origin();
  EXPECT_TRUE(app == parsed("https://app.example:443/tasks?x#y").origin());
  EXPECT_TRUE(app == parsed("blob:https://app.example/1234").origin());
  EXPECT_TRUE(app == parsed("HTTPS://APP.EXAMPLE").origin());
  EXPECT_FALSE(app == parsed("http://app.example/").origin());
  EXPECT_FALSE(app == parsed("https://app.example:8443/").origin());
  EXPECT_FALSE(app == parsed("https://other.example/").origin());
  EXPECT_FALSE(app == parsed("wss://app.example/").origin());

  const Origin local = parsed("kestrow-local://localhost/server.html").origin();
  EXPECT_FALSE(local == local);
  EXPECT_FALSE(local == parsed("kestrow-local://localhost/server.html").origin());
  EXPECT_FALSE(local == app);
  EXPECT_FALSE(app == local);
  const Origin nothing{};
  EXPECT_FALSE(nothing == nothing);
  // Opaque origins carry no tuple, whatever fields they were given.
  const Origin forged{true, "https", "app.example", std::nullopt};
  EXPECT_FALSE(forged == app);
  EXPECT_EQ(forged.serialize(), "null");
}

TEST(UrlQueryAndFragment, AbsentDiffersFromEmpty) {
  const Url bare = parsed("https://example.com/p");
  EXPECT_EQ(bare.query, std::nullopt);
  EXPECT_EQ(bare.fragment, std::nullopt);
  EXPECT_EQ(bare.href(), "https://example.com/p");

  const Url empty_query = parsed("https://example.com/p?");
  EXPECT_EQ(empty_query.query, std::optional<std::string>(""));
  EXPECT_EQ(empty_query.search(), "");
  EXPECT_EQ(empty_query.href(), "https://example.com/p?");

  const Url empty_fragment = parsed("https://example.com/p#");
  EXPECT_EQ(empty_fragment.fragment, std::optional<std::string>(""));
  EXPECT_EQ(empty_fragment.hash(), "");
  EXPECT_EQ(empty_fragment.href(), "https://example.com/p#");

  const Url both = parsed("kestrow://app/tasks/7?#");
  EXPECT_EQ(both.query, std::optional<std::string>(""));
  EXPECT_EQ(both.fragment, std::optional<std::string>(""));
  EXPECT_EQ(both.href(), "kestrow://app/tasks/7?#");

  const Url full = parsed("https://example.com/p?q=1#top");
  EXPECT_EQ(full.search(), "?q=1");
  EXPECT_EQ(full.hash(), "#top");
  EXPECT_EQ(full.href(/*exclude_fragment=*/true), "https://example.com/p?q=1");
  EXPECT_EQ(empty_fragment.href(/*exclude_fragment=*/true), "https://example.com/p");
}

struct ComponentsCase {
  std::string_view input;
  std::string_view href;
  std::string_view host;  // API "host", with the port
  std::string_view pathname;
};

TEST(UrlComponents, ProgramSchemesAndOpaquePaths) {
  const ComponentsCase cases[] = {
      {"kestrow://app/tasks/7?from=mail", "kestrow://app/tasks/7?from=mail", "app", "/tasks/7"},
      {"kestrow-local://localhost/server.html", "kestrow-local://localhost/server.html",
       "localhost", "/server.html"},
      {"kestrow:app", "kestrow:app", "", "app"},
      {"mailto:Someone@Example.com?subject=Hi there",
       "mailto:Someone@Example.com?subject=Hi%20there", "", "Someone@Example.com"},
      {"about:blank", "about:blank", "", "blank"},
      {"data:text/plain,a b", "data:text/plain,a b", "", "text/plain,a b"},
      {"https://EXAMPLE.com:0443/a/./b/../c/%2e%2E/d", "https://example.com/a/d", "example.com",
       "/a/d"},
      {"https://example.com:8443/", "https://example.com:8443/", "example.com:8443", "/"},
      {"http://example.com:80/", "http://example.com/", "example.com", "/"},
      {"https://user:p@ss@example.com/", "https://user:p%40ss@example.com/", "example.com", "/"},
      {"file:///C|/Users/x", "file:///C:/Users/x", "", "/C:/Users/x"},
      {"file://localhost/etc/hosts", "file:///etc/hosts", "", "/etc/hosts"},
      {"https://example.com/ä?ä#ä", "https://example.com/%C3%A4?%C3%A4#%C3%A4", "example.com",
       "/%C3%A4"},
  };
  for (const ComponentsCase& test : cases) {
    const Url url = parsed(test.input);
    EXPECT_EQ(url.href(), test.href) << test.input;
    EXPECT_EQ(url.host_and_port(), test.host) << test.input;
    EXPECT_EQ(url.pathname(), test.pathname) << test.input;
  }
}

TEST(UrlComponents, RelativeReferencesResolveAgainstABase) {
  const Url base = parsed("https://app.example/tasks/7?x#y");
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"8", "https://app.example/tasks/8"},
      {"../inbox", "https://app.example/inbox"},
      {"/settings", "https://app.example/settings"},
      {"?page=2", "https://app.example/tasks/7?page=2"},
      {"#comments", "https://app.example/tasks/7?x#comments"},
      {"//cdn.example/a.js", "https://cdn.example/a.js"},
      {"", "https://app.example/tasks/7?x"},
  };
  for (const auto& [input, href] : cases) {
    const std::optional<Url> url = parse(input, &base);
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(url->href(), href) << input;
  }
  EXPECT_FALSE(parse("tasks/7"));
  const Url opaque = parsed("mailto:a@b.example");
  EXPECT_FALSE(parse("x", &opaque));
  EXPECT_EQ(parse("#f", &opaque).value_or(Url{}).href(), "mailto:a@b.example#f");
}

struct HostCase {
  std::string_view input;
  std::optional<std::string_view> host;  // nothing: the URL fails to parse
};

// The host parser's examples in the URL Standard, then more number forms.
TEST(UrlHost, SpecialHostsParseAsDomainsAndAddresses) {
  const HostCase cases[] = {
      {"EXAMPLE.COM", "example.com"},
      {"example%2Ecom", "example.com"},
      {"faß.example", "xn--fa-hia.example"},
      {"0", "0.0.0.0"},
      {"%30", "0.0.0.0"},
      {"0x", "0.0.0.0"},
      {"0xffffffff", "255.255.255.255"},
      {"[0:0::1]", "[::1]"},
      {"[0:0::1%5D", std::nullopt},
      {"[0:0::%31]", std::nullopt},
      {"09", std::nullopt},
      {"example.255", std::nullopt},
      {"example^example", std::nullopt},
      {"127.1", "127.0.0.1"},
      {"0x7f.1", "127.0.0.1"},
      {"0177.0.0.1", "127.0.0.1"},
      {"2130706433", "127.0.0.1"},
      {"192.168.0.1.", "192.168.0.1"},
      {"4294967296", std::nullopt},
      {"256.0.0.1", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1.2.3.08", std::nullopt},
      {"[::ffff:192.168.0.1]", "[::ffff:c0a8:1]"},
      {"[2001:db8:0:0:1:0:0:1]", "[2001:db8::1:0:0:1]"},
      {"[1:2:3:4:5:6:7:8:9]", std::nullopt},
      {"[::1.2.3]", std::nullopt},
      {"[::1", std::nullopt},
      {"a b", std::nullopt},
      {"a%25b", std::nullopt},
      {"xn--ls8h", "xn--ls8h"},
      {"%E2%98%83", "xn--n3h"},
      {"%ff", std::nullopt},
  };
  for (const HostCase& test : cases) {
    const std::optional<Url> url = parse("https://" + std::string(test.input) + "/");
    ASSERT_EQ(url.has_value(), test.host.has_value()) << test.input;
    if (url) {
      EXPECT_EQ(url->hostname(), *test.host) << test.input;
    }
  }
}

TEST(UrlHost, NonSpecialHostsStayOpaque) {
  const HostCase cases[] = {
      {"ExAmPle", "ExAmPle"}, {"é", "%C3%A9"},       {"%C3%A9", "%C3%A9"},  {"127.1", "127.1"},
      {"[::1]", "[::1]"},     {"a b", std::nullopt}, {"a^b", std::nullopt}, {"a<b", std::nullopt},
  };
  for (const HostCase& test : cases) {
    const std::optional<Url> url = parse("kestrow://" + std::string(test.input) + "/x");
    ASSERT_EQ(url.has_value(), test.host.has_value()) << test.input;
    if (url) {
      EXPECT_EQ(url->hostname(), *test.host) << test.input;
    }
  }
}

TEST(UrlPort, RangeAndDefaultPorts) {
  EXPECT_EQ(parsed("http://a:65535/").port, std::optional<std::uint16_t>(65535));
  EXPECT_EQ(parsed("http://a:000000000000000000443/").port, std::optional<std::uint16_t>(443));
  EXPECT_EQ(parsed("https://a:000443/").port, std::nullopt);
  EXPECT_EQ(parsed("kestrow://a:80/").port, std::optional<std::uint16_t>(80));
  EXPECT_EQ(parsed("http://a:/").port, std::nullopt);
  EXPECT_FALSE(parse("http://a:65536/"));
  EXPECT_FALSE(parse("kestrow://a:65536/"));
  EXPECT_FALSE(parse("http://a:99999999999999999999999999/"));
  EXPECT_FALSE(parse("http://a:8o/"));

  EXPECT_EQ(default_port("http"), std::optional<std::uint16_t>(80));
  EXPECT_EQ(default_port("https"), std::optional<std::uint16_t>(443));
  EXPECT_EQ(default_port("ws"), std::optional<std::uint16_t>(80));
  EXPECT_EQ(default_port("wss"), std::optional<std::uint16_t>(443));
  EXPECT_EQ(default_port("ftp"), std::optional<std::uint16_t>(21));
  EXPECT_EQ(default_port("file"), std::nullopt);
  EXPECT_EQ(default_port("kestrow"), std::nullopt);
  EXPECT_TRUE(is_special_scheme("file"));
  EXPECT_FALSE(is_special_scheme("kestrow-local"));
  EXPECT_FALSE(is_special_scheme("HTTP"));
}

TEST(UrlFormUrlencoded, SerialisesPairs) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(form_urlencode({}), "");
  EXPECT_EQ(form_urlencode(Pairs{{"a", "b c"}}), "a=b+c");
  EXPECT_EQ(form_urlencode(Pairs{{"server", "https://app.example:8443/?x=1&y=2"}}),
            "server=https%3A%2F%2Fapp.example%3A8443%2F%3Fx%3D1%26y%3D2");
  EXPECT_EQ(form_urlencode(Pairs{{"q", "a+b"}, {"", ""}, {"€", "~!*'()-._"}}),
            "q=a%2Bb&=&%E2%82%AC=%7E%21*%27%28%29-._");
  EXPECT_EQ(form_urlencode(Pairs{{"line", "a\r\nb"}}), "line=a%0D%0Ab");
  EXPECT_EQ(form_urlencode(Pairs{{"bad", "\xff"}}), "bad=%EF%BF%BD");
}

TEST(UrlHostileInput, NeverCrashesAndFailsCleanly) {
  // Ill-formed UTF-8 reads as U+FFFD, which a path encodes and a domain refuses.
  EXPECT_EQ(parsed("https://example.com/\xff\xe2\x82").pathname(), "/%EF%BF%BD%EF%BF%BD");
  EXPECT_EQ(parsed("https://example.com/\xed\xa0\x80").pathname(), "/%EF%BF%BD%EF%BF%BD%EF%BF%BD");
  EXPECT_FALSE(parse("https://\xff/"));
  EXPECT_EQ(parsed("kestrow://\xff/").hostname(), "%EF%BF%BD");
  EXPECT_EQ(parsed(std::string_view("https://a/\0b", 12)).pathname(), "/%00b");
  EXPECT_FALSE(parse(std::string_view("https://a\0b/", 12)));
  EXPECT_FALSE(parse(""));
  EXPECT_FALSE(parse("\x01 \t"));
  EXPECT_FALSE(parse("https://"));
  EXPECT_FALSE(parse("https://user@/"));

  const std::string long_path = "https://example.com/" + std::string(1'000'000, 'a');
  EXPECT_EQ(parsed(long_path).pathname().size(), 1'000'001u);
  const std::string long_ascii_host = "https://" + std::string(100'000, 'a') + "/";
  EXPECT_EQ(parsed(long_ascii_host).hostname().size(), 100'000u);
  const auto unicode_host = [](int letters) {
    std::string url = "https://";
    for (int i = 0; i < letters; ++i) url += "\xc3\xa9";
    return url + "/";
  };
  EXPECT_EQ(parsed(unicode_host(1'000)).hostname().rfind("xn--", 0), 0u);
  // ICU's Punycode stops at 1000 code points a label: such a host fails.
  EXPECT_FALSE(parse(unicode_host(20'000)));
  std::string many_dots = "https://example.com";
  for (int i = 0; i < 100'000; ++i) many_dots += "/..";
  EXPECT_EQ(parsed(many_dots).pathname(), "/");
  std::string many_ats = "https://";
  for (int i = 0; i < 10'000; ++i) many_ats += "u@";
  many_ats += "host/";
  EXPECT_EQ(parsed(many_ats).hostname(), "host");
}

}  // namespace
TEST(UrlHost, KnowsWhatKindOfHostItIs) {
  struct Case {
    std::string_view input;
    std::string_view host;
    HostKind kind;
  };
  const Case cases[] = {
      {"https://Example.COM/", "example.com", HostKind::domain},
      {"https://xn--nxasmq6b.example/", "xn--nxasmq6b.example", HostKind::domain},
      {"https://127.0.0.1/", "127.0.0.1", HostKind::ipv4},
      // Numbers in other forms are IPv4 addresses too, once parsed.
      {"http://0x7f.1/", "127.0.0.1", HostKind::ipv4},
      {"http://2130706433/", "127.0.0.1", HostKind::ipv4},
      {"https://[::1]/", "[::1]", HostKind::ipv6},
      {"https://[::ffff:1.2.3.4]/", "[::ffff:102:304]", HostKind::ipv6},
      // Dotted numbers in a non-special address are an opaque host.
      {"web+x://1.2.3.4/", "1.2.3.4", HostKind::opaque},
      {"web+x://[::1]/", "[::1]", HostKind::ipv6},
      {"web+x:///path", "", HostKind::empty},
      {"file:///etc/hosts", "", HostKind::empty},
      {"file://localhost/etc/hosts", "", HostKind::empty},
      {"file://server/share", "server", HostKind::domain},
  };
  for (const Case& c : cases) {
    const Url url = parsed(c.input);
    ASSERT_TRUE(url.host) << c.input;
    EXPECT_EQ(url.host->text, c.host) << c.input;
    EXPECT_EQ(url.host->kind, c.kind) << c.input;
  }
  EXPECT_FALSE(parsed("mailto:someone@example.com").host);
}

TEST(UrlIsHttp, OnlyHttpAndHttps) {
  EXPECT_TRUE(parsed("https://example.com/").is_http());
  EXPECT_TRUE(parsed("HTTP://example.com/").is_http());
  for (std::string_view other : {"ftp://example.com/", "ws://example.com/", "httpx://example.com/",
                                 "file:///", "blob:https://example.com/x", "about:blank"})
    EXPECT_FALSE(parsed(other).is_http()) << other;
}

}  // namespace kestrow::url
