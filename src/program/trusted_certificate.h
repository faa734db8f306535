#pragma once

// A self-hosted server's own certificate: the one the person trusted, given
// to the engine before the first load; the unreachable page that says why
// the engine refused one; trusting it once the person confirms; forgetting it.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "host/embed/command_bridge.h"
#include "host/window/web_window.h"
#include "server/certificate_trust.h"

namespace kestrow {

struct Desktop;

// Reads the trusted certificate of this run's server and gives it to the
// engine. A damaged file, one changed by hand or one for another server is
// ignored with one line on standard error. Setup calls it once the shared
// state exists and before the main window does.
void apply_trusted_certificate(Desktop& desktop);

// The main window's answer to a certificate the engine refused: until the
// server's application has loaded, the unreachable page shows why and the
// certificate, with "Trust This Certificate…" where that is offered. False
// (a failed load as any other) once the application has loaded.
bool show_refused_certificate(Desktop& desktop, host::WebWindow& main,
                              const CertificateFailure& failure);

// "Trust This Certificate…": asks the person, naming the host and the
// fingerprint; on their yes saves the decision, gives it to the engine and
// loads the server. Only the certificate the unreachable page shows now, and
// only where it offers it.
void trust_refused_certificate(Desktop& desktop, const std::string& fingerprint,
                               host::CommandResponder respond);

// The trusted certificate as the Change Server page lists it, or null.
nlohmann::ordered_json trusted_certificate_json(Desktop& desktop);

// Forgets the trusted certificate: its file goes. The error is for the person.
tl::expected<void, std::string> forget_trusted_certificate(const std::filesystem::path& data_dir);

// After the server was saved: a certificate trusted for another server than
// the one the next start uses is forgotten.
void forget_certificate_of_another_server(Desktop& desktop);

}  // namespace kestrow
