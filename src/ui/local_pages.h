#pragma once

// The program's own pages, compiled into it and served under its local
// origin: the Change Server window's page, the page shown when the server
// does not answer, their scripts and their style sheet.

#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kestrow {

struct LocalPage {
  std::string content_type;
  std::string body;
};

// The page at `path` ("/server.html"), decompressed, or nothing for a path
// the program does not serve.
std::optional<LocalPage> local_page(std::string_view path);

// The Content-Security-Policy every local page is served with: its own
// scripts (by their hashes) and style sheet only, no network but the command
// bridge, and no page of another origin may frame it.
std::string local_content_security_policy();

// What the unreachable page says of a certificate the engine refused: why,
// the certificate, and whether the page offers to trust it.
struct CertificateNotice {
  std::string reason;
  std::string subject;
  std::string issuer;
  std::string valid_from;
  std::string valid_until;
  std::string fingerprint;  // as people compare it, "AB:CD:…"
  bool trust_offered = false;
};

// The page the main window shows when the server does not answer:
// unreachable.html with the server's address in its query, and with a
// refused certificate, what the page says of it.
std::string unreachable_page_address(const url::Url& server,
                                     const std::optional<CertificateNotice>& notice = std::nullopt);

// The unreachable page saying that the server wants a password, after the
// person cancelled the sign-in prompt of the first load. It tries again only
// when asked: each try asks for the password again.
std::string sign_in_page_address(const url::Url& server);

// Whether `address` is the unreachable page, whatever its query.
bool is_unreachable_page(std::string_view address);

// The Change Server window's page.
std::string server_page_address();

}  // namespace kestrow
