#pragma once

// A server's own certificate: why the engine refused it, in words for the
// person, whether the person may trust it, and the one certificate the person
// trusted for the chosen server (trusted-certificate.json in the data
// directory).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "url/url.h"

namespace kestrow {

// Which of the TLS library's checks the certificate failed.
struct CertificateProblems {
  bool unknown_issuer = false;  // self-signed, or signed by an authority not trusted here
  bool other_name = false;      // issued for another host name
  bool not_yet_valid = false;
  bool expired = false;
  bool revoked = false;
  bool insecure = false;  // signed with an algorithm no longer safe
  bool other = false;     // a failure the library names no better

  friend bool operator==(const CertificateProblems&, const CertificateProblems&) = default;
};

// A certificate as the server presented it.
struct PresentedCertificate {
  std::string subject{};  // distinguished names, as the TLS library writes them
  std::string issuer{};
  std::string valid_from{};  // "2026-12-18 13:59 UTC"; empty when unknown
  std::string valid_until{};
  std::string sha256{};  // of its DER bytes, 64 lower-case hex digits
  std::string pem{};     // the certificate itself, for the engine's exception

  friend bool operator==(const PresentedCertificate&, const PresentedCertificate&) = default;
};

// A main-frame load the engine refused on the certificate.
struct CertificateFailure {
  std::string address{};  // the address that failed
  CertificateProblems problems;
  PresentedCertificate certificate;
};

// The person's decision to trust one certificate for the chosen server.
struct TrustedCertificate {
  std::string server{};  // the server's bare form
  std::string host{};    // the server's host name, as the engine's exception takes it
  std::uint16_t port = 0;
  std::string sha256{};
  std::string pem{};

  friend bool operator==(const TrustedCertificate&, const TrustedCertificate&) = default;
};

inline constexpr std::string_view trusted_certificate_file_name = "trusted-certificate.json";

// What the unreachable page says about a failure, and whether it offers
// "Trust This Certificate…".
struct CertificateVerdict {
  std::string reason{};  // one or more sentences in plain words
  bool trust_offered = false;

  friend bool operator==(const CertificateVerdict&, const CertificateVerdict&) = default;
};

// The sentences for the failed checks, in a fixed order.
std::vector<std::string> certificate_problem_texts(const CertificateProblems& problems);

// The certificate changed since the person trusted the one before.
std::string certificate_changed_text();

// Trust is offered only when the one problem is an issuer unknown here and
// the failed address is the chosen server itself (scheme, host and port):
// never for another site, an expired certificate or one for another name. A
// server whose trusted certificate was replaced by another is refused with
// the changed text and no offer.
CertificateVerdict judge_certificate_failure(const CertificateFailure& failure,
                                             const url::Url& server,
                                             const std::optional<TrustedCertificate>& trusted);

// The record of trusting `certificate` for `server`.
TrustedCertificate trust_for(const url::Url& server, const PresentedCertificate& certificate);

// The file's bytes for the record.
std::string serialize_trusted_certificate(const TrustedCertificate& trusted);

// The record in a file's bytes, when it is exactly a record the program wrote
// for `server`. Otherwise why it is ignored: damaged, not such a record, or
// for another server. Whether the certificate hashes to its fingerprint is
// checked where certificates are read (the host).
tl::expected<TrustedCertificate, std::string> read_trusted_certificate(std::string_view bytes,
                                                                       const url::Url& server);

// "AB:CD:…": the fingerprint as people compare it.
std::string fingerprint_text(std::string_view sha256);

}  // namespace kestrow
