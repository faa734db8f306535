/*
 * Carries a person's decision to trust one server certificate between a file in the data
 * directory, the engine and the shared state. At setup the saved record is read, checked and
 * handed to the engine. When the engine refuses a certificate before the application has loaded,
 * the failure is kept in the shared state and described on the unreachable page; a confirmed trust
 * question turns that kept failure into the new record. Here the trusted and the refused
 * certificate in `Shell` are touched only under `certificate_lock`, which is never held across a
 * dialog, a file access or a page load.
 */
#include "program/trusted_certificate.h"

#include <memory>
#include <mutex>
#include <system_error>

#include "config/build_settings.h"
#include "config/configuration.h"
#include "files/atomic_file.h"
#include "host/embed/certificates.h"
#include "host/window/message_dialog.h"
#include "platform/standard_error.h"
#include "program/desktop.h"
#include "server/server_address.h"
#include "server/settings_file.h"
#include "ui/local_pages.h"

namespace kestrow {

namespace {

std::filesystem::path trusted_certificate_path(const std::filesystem::path& data_dir) {
  return data_dir / trusted_certificate_file_name;
}

// The record in the file for `server`, or nothing: no file, or one that is
// ignored with its line on standard error.
std::optional<TrustedCertificate> read_trusted_file(const std::filesystem::path& data_dir,
                                                    const url::Url& server) {
  const std::filesystem::path path = trusted_certificate_path(data_dir);
  std::error_code error;
  // A path that can't be examined also gives false here, so it passes silently as no file.
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  // Reports the reason and yields the empty result, so each check below can report and return in
  // one statement.
  const auto ignored = [&path](const std::string& why) {
    platform::tell({"ignored the trusted certificate in ", path.string(), ": ", why});
    return std::nullopt;
  };
  const std::optional<std::string> bytes = read_whole_file(path);
  if (!bytes) return ignored("it can't be read");
  auto record = read_trusted_certificate(*bytes, server);
  if (!record) return ignored(record.error());
  // A certificate put in by hand in place of the one trusted is no record
  // of the person's decision.
  if (host::certificate_sha256(record->pem) != record->sha256)
    return ignored("its certificate isn't the one its fingerprint names");
  return *record;
}

// The port is written out even where it is a scheme's default: host `home.example` with port 443
// gives `home.example:443`.
std::string host_and_port(const TrustedCertificate& trusted) {
  return trusted.host + ":" + std::to_string(trusted.port);
}

// Cancel is the default button, so trusting takes a deliberate choice.
MessageDialog trust_question(const TrustedCertificate& trusted) {
  return MessageDialog{
      .kind = DialogKind::warning,
      .title = "Trust the certificate of " + host_and_port(trusted) + "?",
      .message = std::string(configuration::product_name) + " will open " + host_and_port(trusted) +
                 " with this certificate from now on, and refuse any other. Trust it only if "
                 "it is your server's own: compare its fingerprint with the one your server "
                 "shows.\n\nSHA-256 fingerprint:\n" +
                 fingerprint_text(trusted.sha256),
      .first_button = "Trust",
      .second_button = "Cancel",
      .default_is_first = false};
}

}  // namespace

void apply_trusted_certificate(Desktop& desktop) {
  Shell& state = shell(desktop);
  auto record = read_trusted_file(desktop.data_directory, state.server_url);
  if (!record) return;
  // The engine comes first: if it doesn't take the certificate, the shared state stays without
  // one, and later verdicts and the Change Server page don't count it as trusted.
  if (!host::allow_certificate_for_host(*desktop.app, record->pem, record->host)) return;
  std::lock_guard lock(state.certificate_lock);
  state.trusted_certificate = std::move(*record);
}

bool show_refused_certificate(Desktop& desktop, host::WebWindow& main,
                              const CertificateFailure& failure) {
  Shell& state = shell(desktop);
  if (state.main_load_started) return false;
  CertificateVerdict verdict;
  {
    std::lock_guard lock(state.certificate_lock);
    verdict = judge_certificate_failure(failure, state.server_url, state.trusted_certificate);
    // Kept whatever the verdict, replacing any earlier failure: a later request to trust is
    // matched against this one alone.
    state.refused_certificate = failure;
  }
  // The notice travels in the address itself, which is what lets the comparison below recognise a
  // page that already says the same.
  const std::string page = unreachable_page_address(
      state.server_url,
      CertificateNotice{.reason = verdict.reason,
                        .subject = failure.certificate.subject,
                        .issuer = failure.certificate.issuer,
                        .valid_from = failure.certificate.valid_from,
                        .valid_until = failure.certificate.valid_until,
                        .fingerprint = fingerprint_text(failure.certificate.sha256),
                        .trust_offered = verdict.trust_offered});
  // The page says now what the first-load watch would only say later, and
  // less well. A retry of the page that fails the same way leaves it in place.
  desktop.first_load_watch.cancel();
  if (main.uri() != page) main.load_uri(page);
  return true;
}

// The fingerprint from the page only selects: the certificate itself comes from the kept failure,
// and the verdict is judged again, so a page can't obtain trust that isn't offered.
void trust_refused_certificate(Desktop& desktop, const std::string& fingerprint,
                               host::CommandResponder respond) {
  Shell& state = shell(desktop);
  // A copy, taken under the lock, because the kept failure may be replaced while the question is
  // open. What the person confirms is then exactly what is saved.
  std::optional<TrustedCertificate> candidate;
  {
    std::lock_guard lock(state.certificate_lock);
    const auto& failure = state.refused_certificate;
    if (failure && fingerprint_text(failure->certificate.sha256) == fingerprint &&
        judge_certificate_failure(*failure, state.server_url, state.trusted_certificate)
            .trust_offered)
      candidate = trust_for(state.server_url, failure->certificate);
  }
  if (!candidate) return respond(tl::unexpected(std::string("This certificate can't be trusted.")));

  // Shared ownership keeps the responder alive for as long as the dialog's callback exists.
  auto responder = std::make_shared<host::CommandResponder>(std::move(respond));
  host::show_message_dialog(
      desktop.app->window(configuration::main_window_label), trust_question(*candidate),
      [&desktop, trusted = *candidate, responder](bool trust) {
        // Declining is no error. The kept failure stays, so the page can ask again.
        if (!trust) return (*responder)(std::string("null"));
        std::error_code ignored;
        std::filesystem::create_directories(desktop.data_directory, ignored);
        // Saved before anything else changes: if the write fails, the engine and the shared state
        // are as they were.
        auto saved = replace_file(desktop.data_directory, trusted_certificate_file_name,
                                  serialize_trusted_certificate(trusted));
        if (!saved)
          return (*responder)(tl::unexpected("Couldn't save the certificate: " + saved.error()));
        if (!host::allow_certificate_for_host(*desktop.app, trusted.pem, trusted.host))
          return (*responder)(tl::unexpected(std::string("This certificate can't be trusted.")));
        Shell& shared = shell(desktop);
        {
          // Both fields change under one lock, so no reader sees the new trust beside the old
          // refusal. With the refusal cleared, a repeated request is turned down until another
          // failure is recorded.
          std::lock_guard lock(shared.certificate_lock);
          shared.trusted_certificate = trusted;
          shared.refused_certificate.reset();
        }
        (*responder)(std::string("null"));
        // The page that asked has its answer before this load replaces it. The window is looked up
        // afresh, as it may have gone since the question was shown.
        if (host::WebWindow* main = desktop.app->window(configuration::main_window_label))
          main->load_uri(shared.server_url.href());
      });
}

nlohmann::ordered_json trusted_certificate_json(Desktop& desktop) {
  Shell& state = shell(desktop);
  std::lock_guard lock(state.certificate_lock);
  if (!state.trusted_certificate) return nullptr;
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["host"] = state.trusted_certificate->host;
  json["port"] = state.trusted_certificate->port;
  json["fingerprint"] = fingerprint_text(state.trusted_certificate->sha256);
  return json;
}

// Removes only the file; the engine and the shared state aren't touched. A file that is already
// missing counts as success, since `remove` reports no error for it.
tl::expected<void, std::string> forget_trusted_certificate(const std::filesystem::path& data_dir) {
  std::error_code error;
  std::filesystem::remove(trusted_certificate_path(data_dir), error);
  if (error) return tl::unexpected("Couldn't forget the certificate: " + error.message());
  return {};
}

void forget_certificate_of_another_server(Desktop& desktop) {
  const std::filesystem::path path = trusted_certificate_path(desktop.data_directory);
  const std::optional<std::string> bytes = read_whole_file(path);
  if (!bytes) return;
  // The server the next start uses, unless the environment names another.
  const url::Url next =
      resolve_server(std::nullopt, read_stored(desktop.data_directory), build::default_server);
  // No record for `next` means the file goes, so a damaged file is removed along with one for
  // another server. With a certificate trusted for `one.example` and `two.example` saved as the
  // server, the file is deleted.
  if (read_trusted_certificate(*bytes, next)) return;
  std::error_code ignored;
  // A failed removal is let pass: at the next start the file is read against that run's server and
  // ignored if it doesn't fit.
  std::filesystem::remove(path, ignored);
}

}  // namespace kestrow
