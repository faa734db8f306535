#include "server/certificate_trust.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrow {
namespace {

const std::string trust_test_sha256(64, 'a');
const std::string trust_test_other_sha256(64, 'b');
constexpr const char* trust_test_pem =
    "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";

url::Url trust_test_server(const char* address) {
  return *url::parse(address);
}

CertificateFailure trust_test_failure(std::string address, CertificateProblems problems,
                              std::string sha256 = trust_test_sha256) {
  return CertificateFailure{.address = std::move(address),
                            .problems = problems,
                            .certificate = {.subject = "CN=home.test",
                                            .issuer = "CN=home.test",
                                            .sha256 = std::move(sha256),
                                            .pem = trust_test_pem}};
}

TEST(CertificateProblemTexts, SayEachFailedCheckInPlainWords) {
  struct Case {
    CertificateProblems problems;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {{.unknown_issuer = true},
       {"The certificate isn't signed by an authority this computer trusts: it is self-signed or "
        "from a private authority."}},
      {{.other_name = true}, {"The certificate was issued for another name."}},
      {{.not_yet_valid = true}, {"The certificate isn't valid yet."}},
      {{.expired = true}, {"The certificate has expired."}},
      {{.revoked = true}, {"The certificate was revoked."}},
      {{.insecure = true}, {"The certificate uses an insecure algorithm."}},
      {{.other = true}, {"The certificate couldn't be checked."}},
      // The library failed the certificate without naming a check.
      {{}, {"The certificate couldn't be checked."}},
      // Every failed check is said, issuer first.
      {{.unknown_issuer = true, .expired = true},
       {"The certificate isn't signed by an authority this computer trusts: it is self-signed or "
        "from a private authority.",
        "The certificate has expired."}},
  };
  for (const Case& c : cases) EXPECT_EQ(certificate_problem_texts(c.problems), c.texts);
}

TEST(JudgeCertificateFailure, OffersTrustOnlyForAnUnknownIssuerOnTheServerItself) {
  const url::Url server = trust_test_server("https://home.test:8443/");
  const CertificateProblems unknown{.unknown_issuer = true};
  struct Case {
    const char* what;
    CertificateFailure failure;
    std::optional<std::string> trusted_sha256;
    bool offered;
  };
  const std::vector<Case> cases = {
      {"self-signed server", trust_test_failure("https://home.test:8443/", unknown), std::nullopt, true},
      {"a page of the server", trust_test_failure("https://home.test:8443/tasks/7", unknown), std::nullopt,
       true},
      {"another port", trust_test_failure("https://home.test/", unknown), std::nullopt, false},
      {"another host", trust_test_failure("https://sso.home.test:8443/", unknown), std::nullopt, false},
      {"another site", trust_test_failure("https://evil.test/", unknown), std::nullopt, false},
      {"not an address", trust_test_failure("", unknown), std::nullopt, false},
      {"also expired", trust_test_failure("https://home.test:8443/", {.unknown_issuer = true, .expired = true}),
       std::nullopt, false},
      {"also another name",
       trust_test_failure("https://home.test:8443/", {.unknown_issuer = true, .other_name = true}),
       std::nullopt, false},
      {"only expired", trust_test_failure("https://home.test:8443/", {.expired = true}), std::nullopt,
       false},
      {"unnamed failure", trust_test_failure("https://home.test:8443/", {.unknown_issuer = true, .other = true}),
       std::nullopt, false},
      {"no fingerprint", trust_test_failure("https://home.test:8443/", unknown, ""), std::nullopt, false},
      {"trusted another certificate", trust_test_failure("https://home.test:8443/", unknown),
       trust_test_other_sha256, false},
  };
  for (const Case& c : cases) {
    std::optional<TrustedCertificate> trusted;
    if (c.trusted_sha256)
      trusted = trust_for(server, PresentedCertificate{.sha256 = *c.trusted_sha256, .pem = trust_test_pem});
    EXPECT_EQ(judge_certificate_failure(c.failure, server, trusted).trust_offered, c.offered)
        << c.what;
  }
}

TEST(JudgeCertificateFailure, ACertificateOtherThanTheTrustedOneIsRefusedAsChanged) {
  const url::Url server = trust_test_server("https://home.test:8443/");
  const TrustedCertificate trusted =
      trust_for(server, PresentedCertificate{.sha256 = trust_test_other_sha256, .pem = trust_test_pem});
  EXPECT_EQ(judge_certificate_failure(trust_test_failure("https://home.test:8443/", {.unknown_issuer = true}),
                                      server, trusted),
            (CertificateVerdict{.reason = certificate_changed_text(), .trust_offered = false}));
  // Another site's certificate is no change of the server's.
  EXPECT_EQ(judge_certificate_failure(trust_test_failure("https://evil.test/", {.other_name = true}), server,
                                      trusted),
            (CertificateVerdict{.reason = "The certificate was issued for another name.",
                                .trust_offered = false}));
}

TEST(TrustedCertificateFile, ReadsBackExactlyWhatItWrote) {
  const struct {
    const char* server;
    const char* host;
    std::uint16_t port;
  } cases[] = {{"https://home.test:8443/", "home.test", 8443},
               {"https://home.test/", "home.test", 443},
               {"https://127.0.0.1:4443/", "127.0.0.1", 4443}};
  for (const auto& c : cases) {
    const url::Url server = trust_test_server(c.server);
    const TrustedCertificate record =
        trust_for(server, PresentedCertificate{.sha256 = trust_test_sha256, .pem = trust_test_pem});
    EXPECT_EQ(record.host, c.host);
    EXPECT_EQ(record.port, c.port);
    EXPECT_EQ(read_trusted_certificate(serialize_trusted_certificate(record), server), record);
  }
}

TEST(TrustedCertificateFile, IgnoresDamagedHandEditedAndOtherServersFiles) {
  const url::Url server = trust_test_server("https://home.test:8443/");
  const std::string written = serialize_trusted_certificate(
      trust_for(server, PresentedCertificate{.sha256 = trust_test_sha256, .pem = trust_test_pem}));
  const auto edited = [&written](const std::string& from, const std::string& to) {
    std::string text = written;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"empty", "", "it is damaged"},
      {"cut short", written.substr(0, written.size() / 2), "it is damaged"},
      {"not an object", "[]", "it isn't a trusted certificate's record"},
      {"no certificate", edited(R"("certificate")", R"("pem")"), "it isn't a trusted certificate's record"},
      {"not a certificate", edited("-----BEGIN CERTIFICATE-----", "-----BEGIN PRIVATE KEY-----"),
       "it isn't a trusted certificate's record"},
      {"short fingerprint", edited(trust_test_sha256, "aaaa"), "it isn't a trusted certificate's record"},
      {"upper-case fingerprint", edited(trust_test_sha256, std::string(64, 'A')),
       "it isn't a trusted certificate's record"},
      {"another server", edited("https://home.test:8443", "https://other.test"),
       "it is for another server, https://other.test"},
      // Widening it to another host or port by hand.
      {"another host", edited(R"("host": "home.test")", R"("host": "other.test")"),
       "it was changed by hand"},
      {"another port", edited("8443,", "443,"), "it was changed by hand"},
      {"a member added", edited("{", R"({"any": true,)"), "it was changed by hand"},
      {"reformatted", edited("\n  ", "\n    "), "it was changed by hand"},
      {"a repeated member",
       edited(R"("sha256")", R"("sha256": ")" + trust_test_other_sha256 + R"(", "sha256")"),
       "it was changed by hand"},
  };
  for (const Case& c : cases) {
    auto read = read_trusted_certificate(c.bytes, server);
    ASSERT_FALSE(read) << c.what;
    EXPECT_EQ(read.error(), c.why) << c.what;
  }
}

TEST(FingerprintText, PairsOfUpperCaseHexDigitsWithColons) {
  EXPECT_EQ(fingerprint_text("0a1b2c"), "0A:1B:2C");
  EXPECT_EQ(fingerprint_text(""), "");
  EXPECT_EQ(fingerprint_text(trust_test_sha256).size(), 95u);
}

}  // namespace
}  // namespace kestrow
