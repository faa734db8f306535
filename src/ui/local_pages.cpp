/*
 * Serves the pages compiled into the program by unpacking them on request, and builds the policy
 * and the addresses that go with them. The unreachable page gets what it shows through its query,
 * so the address builders here and the page must agree on the parameter names.
 */
#include "ui/local_pages.h"

#include <brotli/decode.h>

#include <utility>
#include <vector>

#include "config/configuration.h"
#include "ui/embedded_pages.h"

namespace kestrow {

namespace {

std::string local_address(std::string_view path) {
  return std::string(configuration::local_origin) + std::string(path);
}

}  // namespace

// The path must match a file's path exactly, so one with a query finds nothing. A file that fails
// to unpack gives the same empty result as an unknown path.
std::optional<LocalPage> local_page(std::string_view path) {
  for (const ui::embedded::File& file : ui::embedded::files) {
    if (file.path != path) continue;
    std::string body(file.size, '\0');
    // Goes in as the room in the buffer and comes back as the bytes written; a count below the
    // recorded size is a failure too.
    std::size_t size = body.size();
    if (BrotliDecoderDecompress(file.compressed_size, file.compressed, &size,
                                reinterpret_cast<std::uint8_t*>(body.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        size != file.size)
      return std::nullopt;
    return LocalPage{std::string(file.content_type), std::move(body)};
  }
  return std::nullopt;
}

std::string local_content_security_policy() {
  std::string policy = "default-src 'self'; script-src 'self'";
  // The hashes go in as stored, so each must already be a complete source expression, quotes
  // included.
  for (std::string_view hash : ui::embedded::script_hashes) {
    policy += ' ';
    policy += hash;
  }
  policy += "; style-src 'self'; img-src 'self' data:; connect-src ";
  policy += configuration::bridge_origin;
  policy += "; frame-ancestors 'none'";
  return policy;
}

std::string unreachable_page_address(const url::Url& server,
                                     const std::optional<CertificateNotice>& notice) {
  std::vector<std::pair<std::string, std::string>> query{{"server", server.href()}};
  if (notice) {
    query.insert(query.end(), {{"problem", notice->reason},
                               {"subject", notice->subject},
                               {"issuer", notice->issuer},
                               {"from", notice->valid_from},
                               {"until", notice->valid_until},
                               {"sha256", notice->fingerprint}});
    // Left out when trust isn't offered, rather than sent as "0".
    if (notice->trust_offered) query.emplace_back("trust", "1");
  }
  return local_address("/unreachable.html?") + url::form_urlencode(query);
}

std::string sign_in_page_address(const url::Url& server) {
  return local_address("/unreachable.html?") +
         url::form_urlencode({{"server", server.href()}, {"signin", "1"}});
}

// The "?" is part of the prefix: both builders above write it, and the page's address without a
// query doesn't match.
bool is_unreachable_page(std::string_view address) {
  return address.starts_with(local_address("/unreachable.html?"));
}

std::string server_page_address() {
  return local_address("/server.html");
}

}  // namespace kestrow
