/*
 * Turns a refused certificate into a verdict for the person, and a decision to trust it into a
 * JSON record that can be read back. judge_certificate_failure builds the reason and decides on
 * the offer; trust_for makes the record, serialize_trusted_certificate fixes its bytes, and
 * read_trusted_certificate accepts bytes only if serializing them again gives the same ones. The
 * code keeps no state and touches no file: callers pass in the bytes and the certificate trusted
 * so far.
 */
#include "server/certificate_trust.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "config/configuration.h"
#include "server/server_address.h"

namespace kestrow {

namespace {

using Json = nlohmann::ordered_json;

// Upper-case digits are refused because fingerprints are compared as plain text, where "AB" and
// "ab" would count as different certificates.
bool is_sha256_hex(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A port in the address wins over the scheme's default; a scheme without a default gives 0.
std::uint16_t effective_port(const url::Url& address) {
  if (address.port) return *address.port;
  return url::default_port(address.scheme).value_or(0);
}

// The failed address is the server itself: same scheme, host and port. An
// API origin or any other site on the same host is not.
bool is_the_server(std::string_view address, const url::Url& server) {
  // An address that doesn't parse counts as not the server, so no trust is offered for it.
  auto failed = url::parse(address);
  return failed && failed->origin() == server.origin();
}

}  // namespace

std::string certificate_changed_text() {
  return "The certificate changed since you trusted it, so " +
         std::string(configuration::product_name) + " doesn't trust this one.";
}

// Never returns an empty list, so a verdict built from it has a reason. An unknown issuer and an
// expired date together give two sentences, in that order.
std::vector<std::string> certificate_problem_texts(const CertificateProblems& problems) {
  std::vector<std::string> texts;
  if (problems.unknown_issuer)
    texts.emplace_back(
        "The certificate isn't signed by an authority this computer trusts: it is self-signed or "
        "from a private authority.");
  if (problems.other_name) texts.emplace_back("The certificate was issued for another name.");
  if (problems.not_yet_valid) texts.emplace_back("The certificate isn't valid yet.");
  if (problems.expired) texts.emplace_back("The certificate has expired.");
  if (problems.revoked) texts.emplace_back("The certificate was revoked.");
  if (problems.insecure) texts.emplace_back("The certificate uses an insecure algorithm.");
  // The library reports a failure without naming it: still a failure.
  if (problems.other || texts.empty()) texts.emplace_back("The certificate couldn't be checked.");
  return texts;
}

CertificateVerdict judge_certificate_failure(const CertificateFailure& failure,
                                             const url::Url& server,
                                             const std::optional<TrustedCertificate>& trusted) {
  const bool for_the_server = is_the_server(failure.address, server);
  // The engine refuses again only a certificate other than the trusted one.
  if (for_the_server && trusted && trusted->sha256 != failure.certificate.sha256)
    return CertificateVerdict{.reason = certificate_changed_text(), .trust_offered = false};
  // Reached for another site, when nothing is trusted yet, or when the fingerprint is still the
  // trusted one.
  std::string reason;
  for (const std::string& text : certificate_problem_texts(failure.problems)) {
    if (!reason.empty()) reason += ' ';
    reason += text;
  }
  // Comparing the whole struct means that a second flag withdraws the offer, also a flag added to
  // the struct later. The fingerprint and PEM text are required too, because
  // read_trusted_certificate would refuse a record without them.
  const CertificateProblems only_unknown_issuer{.unknown_issuer = true};
  return CertificateVerdict{.reason = std::move(reason),
                            .trust_offered = for_the_server &&
                                             failure.problems == only_unknown_issuer &&
                                             is_sha256_hex(failure.certificate.sha256) &&
                                             !failure.certificate.pem.empty()};
}

TrustedCertificate trust_for(const url::Url& server, const PresentedCertificate& certificate) {
  return TrustedCertificate{.server = bare_form(server),
                            .host = server.hostname(),
                            .port = effective_port(server),
                            .sha256 = certificate.sha256,
                            .pem = certificate.pem};
}

// The member order, the indent of 2 and the final newline are part of the format:
// read_trusted_certificate compares bytes, so changing any of them makes records already saved
// count as changed by hand.
std::string serialize_trusted_certificate(const TrustedCertificate& trusted) {
  Json json = Json::object();
  json["server"] = trusted.server;
  json["host"] = trusted.host;
  json["port"] = trusted.port;
  json["sha256"] = trusted.sha256;
  json["certificate"] = trusted.pem;
  return json.dump(2) + "\n";
}

tl::expected<TrustedCertificate, std::string> read_trusted_certificate(std::string_view bytes,
                                                                       const url::Url& server) {
  const Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return tl::unexpected(std::string("it is damaged"));
  const auto text = [&json](const char* key) -> std::optional<std::string> {
    auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  // "host" and "port" aren't read here: trust_for derives them again from the server, and the byte
  // comparison at the end catches a file that says otherwise.
  const auto server_text = json.is_object() ? text("server") : std::nullopt;
  const auto sha256 = json.is_object() ? text("sha256") : std::nullopt;
  const auto pem = json.is_object() ? text("certificate") : std::nullopt;
  if (!server_text || !sha256 || !pem || !is_sha256_hex(*sha256) ||
      pem->find("-----BEGIN CERTIFICATE-----") != 0)
    return tl::unexpected(std::string("it isn't a trusted certificate's record"));
  // Checked before the byte comparison, which would also fail for another server but give the
  // wrong explanation.
  if (*server_text != bare_form(server))
    return tl::unexpected("it is for another server, " + *server_text);
  // Exactly what the program writes for this server: a host, a port or a
  // member changed by hand would make it another record.
  TrustedCertificate record =
      trust_for(server, PresentedCertificate{.sha256 = *sha256, .pem = *pem});
  if (serialize_trusted_certificate(record) != bytes)
    return tl::unexpected(std::string("it was changed by hand"));
  return record;
}

// A colon goes before every even index but 0, so "ab12cd" becomes "AB:12:CD" and an empty text
// stays empty.
std::string fingerprint_text(std::string_view sha256) {
  std::string text;
  for (std::size_t index = 0; index < sha256.size(); ++index) {
    if (index > 0 && index % 2 == 0) text += ':';
    const char c = sha256[index];
    text += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return text;
}

}  // namespace kestrow
