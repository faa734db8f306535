#pragma once

// Certificates as the TLS library gives them: what a refused one says of
// itself and which checks it failed, and the engine's exception that lets
// one certificate through for one host.

#include <gio/gio.h>

#include <optional>
#include <string>

#include "server/certificate_trust.h"

namespace kestrow::host {

class Application;

CertificateProblems certificate_problems(GTlsCertificateFlags flags);

PresentedCertificate presented_certificate(GTlsCertificate* certificate);

// The SHA-256 of the certificate's DER bytes, in lower-case hex, or nothing
// when `pem` holds no certificate.
std::optional<std::string> certificate_sha256(const std::string& pem);

// Lets every web view of the program load pages of `host` that present
// exactly this certificate. The engine keeps the exception for the run; it
// holds for no other certificate and reaches no other client (the updater
// has its own). False when `pem` holds no certificate.
bool allow_certificate_for_host(Application& app, const std::string& pem, const std::string& host);

}  // namespace kestrow::host
