/*
 * Turns the TLS library's certificate objects and error flags into plain strings and booleans, and
 * turns PEM text back into a certificate when one is needed again. PEM is the link between the
 * calls: presented_certificate gives it out, and certificate_sha256 and allow_certificate_for_host
 * parse it afresh, so no certificate object is held in between. Both hashes come from der_sha256,
 * so they can be compared as text.
 */
#include "host/embed/certificates.h"

#include <webkit2/webkit2.h>

#include "host/application/application.h"
#include "platform/gobject_ptr.h"

namespace kestrow::host {

namespace {

std::string string_property(GTlsCertificate* certificate, const char* name) {
  gchar* raw = nullptr;
  // g_object_get hands the caller its own copy of the string, which the GUniquePtr frees; an unset
  // property reads as empty text.
  g_object_get(certificate, name, &raw, nullptr);
  platform::GUniquePtr<gchar> value(raw);
  return value ? std::string(value.get()) : std::string();
}

std::string time_property(GTlsCertificate* certificate, const char* name) {
  GDateTime* raw = nullptr;
  g_object_get(certificate, name, &raw, nullptr);
  platform::GUniquePtr<GDateTime> time(raw);
  if (!time) return {};
  // The "UTC" in the format is literal text, so the time must be converted first: 01:30 on 5 March
  // at +02:00 becomes 23:30 UTC on 4 March.
  platform::GUniquePtr<GDateTime> utc(g_date_time_to_utc(time.get()));
  if (!utc) return {};
  platform::GUniquePtr<gchar> text(g_date_time_format(utc.get(), "%Y-%m-%d %H:%M UTC"));
  return text ? std::string(text.get()) : std::string();
}

std::optional<std::string> der_sha256(GTlsCertificate* certificate) {
  GByteArray* raw = nullptr;
  g_object_get(certificate, "certificate", &raw, nullptr);
  platform::GUniquePtr<GByteArray> der(raw);
  // Without this check, all certificates with empty encodings would share the digest of zero
  // bytes.
  if (!der || der->len == 0) return std::nullopt;
  platform::GUniquePtr<gchar> hex(
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, der->data, der->len));
  if (!hex) return std::nullopt;
  return std::string(hex.get());
}

platform::GObjectPtr<GTlsCertificate> certificate_from_pem(const std::string& pem) {
  // The parse error is dropped, so callers must test the pointer for null.
  return platform::GObjectPtr<GTlsCertificate>::adopt(
      g_tls_certificate_new_from_pem(pem.c_str(), static_cast<gssize>(pem.size()), nullptr));
}

}  // namespace

CertificateProblems certificate_problems(GTlsCertificateFlags flags) {
  // Flags with a field of their own; a new field needs its flag here too, or it also sets `other`.
  // EXPIRED with GENERIC_ERROR gives `expired` and `other`.
  constexpr unsigned named = G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_BAD_IDENTITY |
                             G_TLS_CERTIFICATE_NOT_ACTIVATED | G_TLS_CERTIFICATE_EXPIRED |
                             G_TLS_CERTIFICATE_REVOKED | G_TLS_CERTIFICATE_INSECURE;
  return CertificateProblems{
      .unknown_issuer = (flags & G_TLS_CERTIFICATE_UNKNOWN_CA) != 0,
      .other_name = (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) != 0,
      .not_yet_valid = (flags & G_TLS_CERTIFICATE_NOT_ACTIVATED) != 0,
      .expired = (flags & G_TLS_CERTIFICATE_EXPIRED) != 0,
      .revoked = (flags & G_TLS_CERTIFICATE_REVOKED) != 0,
      .insecure = (flags & G_TLS_CERTIFICATE_INSECURE) != 0,
      .other = (static_cast<unsigned>(flags) & ~named) != 0,
  };
}

PresentedCertificate presented_certificate(GTlsCertificate* certificate) {
  if (!certificate) return {};
  return PresentedCertificate{.subject = string_property(certificate, "subject-name"),
                              .issuer = string_property(certificate, "issuer-name"),
                              .valid_from = time_property(certificate, "not-valid-before"),
                              .valid_until = time_property(certificate, "not-valid-after"),
                              .sha256 = der_sha256(certificate).value_or(""),
                              .pem = string_property(certificate, "certificate-pem")};
}

std::optional<std::string> certificate_sha256(const std::string& pem) {
  auto certificate = certificate_from_pem(pem);
  if (!certificate) return std::nullopt;
  return der_sha256(certificate.get());
}

bool allow_certificate_for_host(Application& app, const std::string& pem, const std::string& host) {
  auto certificate = certificate_from_pem(pem);
  // False also when the application has no web context yet.
  if (!certificate || !app.web_context()) return false;
  webkit_web_context_allow_tls_certificate_for_host(app.web_context(), certificate.get(),
                                                    host.c_str());
  return true;
}

}  // namespace kestrow::host
