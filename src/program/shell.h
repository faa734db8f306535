#pragma once

// The state the program shares at run time, created once by setup and never
// replaced during a run. Every mutable field has its own lock or is atomic.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "server/certificate_trust.h"
#include "url/url.h"
#include "web/app_origins.h"
#include "web/download_name.h"

namespace kestrow {

struct Shell {
  Shell(url::Url server, double initial_zoom)
      : server_url(std::move(server)), app_origins(server_url.origin()), zoom(initial_zoom) {}

  // The server chosen at start-up; it never changes while the program runs.
  const url::Url server_url;
  AppOrigins app_origins;

  std::mutex zoom_lock;
  double zoom;  // guarded by zoom_lock

  std::mutex downloads_lock;
  // A download's address → the destination chosen for it, while in progress.
  // One address may be downloading more than once at a time, and each of its
  // destinations stays taken until that download ends.
  PendingDownloads downloads;  // guarded by downloads_lock

  std::atomic<std::uint32_t> next_viewer{0};
  std::atomic<bool> main_load_started{false};
  std::atomic<bool> main_fullscreen{false};
  // The server asked for a password before its first page: a refusal that
  // follows (status 401) is the person's Cancel, not the application.
  std::atomic<bool> sign_in_asked{false};

  std::mutex certificate_lock;
  // The certificate the person trusted for this run's server, given to the
  // engine before the first load.
  std::optional<TrustedCertificate> trusted_certificate;  // guarded by certificate_lock
  // The last certificate the engine refused in the main window before the
  // application loaded: the one the unreachable page shows.
  std::optional<CertificateFailure> refused_certificate;  // guarded by certificate_lock

  std::mutex hotkey_lock;
  // The keys of the global New Task hotkey as `attach` tells them, while the
  // program has it: the display form of the keys it grabbed, or of the keys
  // the desktop's portal bound (which may be others, and change while the
  // program runs).
  std::optional<std::string> hotkey;  // guarded by hotkey_lock
};

}  // namespace kestrow
