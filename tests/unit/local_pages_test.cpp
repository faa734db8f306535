/*
 * Checks the program's own pages: what each path serves, the content security policy that goes
 * with them, and the addresses that open the page for an unreachable server. The policy test works
 * out the script hashes again from the bytes local_page returns, so a script and the policy cannot
 * drift apart unnoticed. The address tests compare whole strings, so the names and the order of
 * the query's parameters are fixed here as well.
 */
#include "ui/local_pages.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

// Gives the form a policy uses to allow a script by its content: 'sha256-...' in single quotes,
// with the digest in standard, padded base64.
std::string sha256_source_expression(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // The length includes the closing zero byte: 32 bytes of digest make 44 characters, so the array
  // holds 45 and can be appended as a C string.
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + base64 + "'";
}

TEST(LocalPages, ServesTheFivePagesAndNothingElse) {
  struct Case {
    std::string_view path;
    std::string_view content_type;
    std::string_view begins;
  };
  // Only the first words of each body are compared, so the pages can change below them.
  const std::vector<Case> pages = {
      {"/server.html", "text/html; charset=utf-8", "<!doctype html>"},
      {"/unreachable.html", "text/html; charset=utf-8", "<!doctype html>"},
      {"/server.js", "text/javascript; charset=utf-8", "// The Change Server window"},
      {"/unreachable.js", "text/javascript; charset=utf-8", "// The page shown"},
      {"/shell.css", "text/css; charset=utf-8", "/* The program's own pages"},
  };
  for (const Case& page : pages) {
    const auto served = local_page(page.path);
    ASSERT_TRUE(served) << page.path;
    EXPECT_EQ(served->content_type, page.content_type) << page.path;
    EXPECT_TRUE(served->body.starts_with(page.begins)) << page.path;
  }
  // Paths must match exactly: capitals, a doubled or closing slash and ".." are not tidied up into
  // a known path.
  for (std::string_view unknown :
       {"", "/", "/server", "/SERVER.HTML", "/server.html/", "//server.html", "/../server.html",
        "/embedded_pages.h", "/local_pages.cpp", "server.html"})
    EXPECT_FALSE(local_page(unknown)) << unknown;
}

TEST(LocalPages, ThePolicyAllowsExactlyTheServedScripts) {
  // sodium_init gives 0 the first time and 1 when the library is already set up; only a negative
  // result is a failure.
  ASSERT_GE(sodium_init(), 0);
  const std::string policy = local_content_security_policy();
  const std::string scripts = "script-src 'self' " +
                              sha256_source_expression(local_page("/server.js")->body) + " " +
                              sha256_source_expression(local_page("/unreachable.js")->body);
  // The whole policy is compared, so the order of the directives and of the two hashes counts.
  EXPECT_EQ(policy, "default-src 'self'; " + scripts +
                        "; style-src 'self'; img-src 'self' data:; connect-src ipc://localhost; "
                        "frame-ancestors 'none'");
}

TEST(LocalPages, ThePagesCarryNoInlineScriptOrStyle) {
  for (std::string_view page : {"/server.html", "/unreachable.html"}) {
    const std::string body = local_page(page)->body;
    // The policy allows no inline script or style, so the engine would ignore any that a page
    // carried. These are plain text searches: a script tag with a src attribute passes, but
    // "style=" is refused wherever it stands.
    EXPECT_EQ(body.find("<script>"), std::string::npos) << page;
    EXPECT_EQ(body.find("style="), std::string::npos) << page;
    EXPECT_EQ(body.find("<style"), std::string::npos) << page;
    EXPECT_NE(body.find("<meta name=\"color-scheme\" content=\"light dark\">"), std::string::npos)
        << page;
  }
}

TEST(UnreachablePageAddress, CarriesTheServerFormEncoded) {
  struct Case {
    std::string_view server;
    std::string_view address;
  };
  // The server's address becomes one query value, so its own ":", "/" and brackets are escaped:
  // "[::1]" turns into "%5B%3A%3A1%5D".
  const std::vector<Case> cases = {
      {"https://app.example.com/",
       "kestrow-local://localhost/unreachable.html?server=https%3A%2F%2Fapp.example.com%2F"},
      {"http://localhost:8080/",
       "kestrow-local://localhost/unreachable.html?server=http%3A%2F%2Flocalhost%3A8080%2F"},
      {"http://[::1]:3000/",
       "kestrow-local://localhost/unreachable.html?server=http%3A%2F%2F%5B%3A%3A1%5D%3A3000%2F"},
      // A host in another script is carried in its ASCII form.
      {"https://bücher.example/",
       "kestrow-local://localhost/unreachable.html?server=https%3A%2F%2Fxn--bcher-kva.example%2F"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(unreachable_page_address(*url::parse(c.server)), c.address) << c.server;
}

TEST(UnreachablePageAddress, CarriesARefusedCertificateAndTheSignInCase) {
  const url::Url server = *url::parse("https://home.test:8443/");
  const std::string base =
      "kestrow-local://localhost/unreachable.html?server=https%3A%2F%2Fhome.test%3A8443%2F";
  CertificateNotice notice{.reason = "The certificate has expired.",
                           .subject = "CN=home.test",
                           .issuer = "CN=Home CA",
                           .valid_from = "2020-01-01 00:00 UTC",
                           .valid_until = "2020-02-01 00:00 UTC",
                           .fingerprint = "AB:CD",
                           .trust_offered = false};
  // Each text of the notice becomes one parameter, with blanks as "+" and "=" as "%3D". When trust
  // is not offered, no parameter says so.
  const std::string refused = base +
                              "&problem=The+certificate+has+expired.&subject=CN%3Dhome.test"
                              "&issuer=CN%3DHome+CA&from=2020-01-01+00%3A00+UTC"
                              "&until=2020-02-01+00%3A00+UTC&sha256=AB%3ACD";
  EXPECT_EQ(unreachable_page_address(server, notice), refused);
  notice.trust_offered = true;
  EXPECT_EQ(unreachable_page_address(server, notice), refused + "&trust=1");
  EXPECT_EQ(sign_in_page_address(server), base + "&signin=1");
  // The page is recognised whatever its query holds.
  for (const std::string& address : {base, refused, sign_in_page_address(server)})
    EXPECT_TRUE(is_unreachable_page(address)) << address;
  EXPECT_FALSE(is_unreachable_page("kestrow-local://localhost/server.html"));
  // The same path on a server is not the program's page.
  EXPECT_FALSE(is_unreachable_page("https://home.test:8443/unreachable.html?server=x"));
}

}  // namespace
}  // namespace kestrow
