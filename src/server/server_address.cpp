/*
 * Turns text into a server address and picks the one a run uses. Parsing trims the text, fills in
 * a missing scheme, hands the result to the URL parser and then refuses an address that carries
 * more than a server needs; each refusal is a sentence to show the user. Choosing a server runs
 * the candidates through that same parser in order of precedence and drops the refusal texts. The
 * functions share no state.
 */
#include "server/server_address.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace kestrow {

namespace {

std::string not_a_web_address(std::string_view entry) {
  return "\u201C" + std::string(entry) + "\u201D isn't a web address, like " +
         std::string(example_server_address) + ".";
}

std::string without_a_path() {
  return "Enter the server's address without a path, like " + std::string(example_server_address) +
         ".";
}

// Calls the function with the start, the end and the value of each code
// point of the text; the value is negative for an ill-formed sequence.
// Returns false when the text is too long for ICU's 32-bit indexes.
template <typename Visit>
bool for_each_code_point(std::string_view text, Visit visit) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t index = 0;
  while (index < length) {
    const std::int32_t start = index;
    UChar32 code_point = 0;
    // U8_NEXT moves the index past the sequence it read, ill-formed or not, so the loop ends and
    // the bytes from start up to index are the ones the value came from.
    U8_NEXT(bytes, index, length, code_point);
    visit(static_cast<std::size_t>(start), static_cast<std::size_t>(index), code_point);
  }
  return true;
}

bool is_valid_utf8(std::string_view text) {
  bool valid = true;
  const bool walked = for_each_code_point(
      text, [&](std::size_t, std::size_t, UChar32 code_point) { valid &= code_point >= 0; });
  return walked && valid;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // Stays empty while only white space has been seen. For " a b " the first kept start is 1 and
  // the last kept end is 4, so the inner space survives and the result is a 3-byte view into the
  // caller's text.
  std::optional<std::size_t> first_kept;
  std::size_t end_kept = 0;
  const bool walked =
      for_each_code_point(text, [&](std::size_t start, std::size_t end, UChar32 code_point) {
        if (code_point >= 0 && u_isUWhiteSpace(code_point)) return;
        if (!first_kept) first_kept = start;
        end_kept = end;
      });
  if (!walked) return text;
  if (!first_kept) return {};
  return text.substr(*first_kept, end_kept - *first_kept);
}

tl::expected<url::Url, std::string> parse_server_address(std::string_view text) {
  std::string_view entry = trim_white_space(text);
  while (entry.ends_with('/')) entry.remove_suffix(1);
  if (entry.empty()) return tl::unexpected(std::string("Enter the server's address."));

  const std::string candidate = entry.find("://") == std::string_view::npos
                                    ? "https://" + std::string(entry)
                                    : std::string(entry);
  auto address = url::parse(candidate);
  // The message quotes the trimmed entry, not the candidate, so the user isn't shown a scheme they
  // didn't type.
  if (!address || !address->host || !address->is_http())
    return tl::unexpected(not_a_web_address(entry));
  if (address->scheme == "http") {
    if (!url::is_loopback(*address->host)) {
      return tl::unexpected(std::string("Use https:// (plain http:// only works for localhost)."));
    }
  }
  if (address->pathname() != "/" || address->query || address->fragment)
    return tl::unexpected(without_a_path());
  if (address->has_credentials()) return tl::unexpected(not_a_web_address(entry));
  return std::move(*address);
}

std::string bare_form(const url::Url& address) {
  std::string text = address.href();
  while (text.ends_with('/')) text.pop_back();
  return text;
}

url::Url resolve_server(std::optional<std::string_view> environment_value, const Stored& stored,
                        std::string_view default_address) {
  // Environment values are raw bytes, so the encoding is checked before parsing; a value that
  // fails either test falls through to the saved address.
  if (environment_value && is_valid_utf8(*environment_value)) {
    if (auto address = parse_server_address(*environment_value)) return std::move(*address);
  }
  if (stored.url) {
    if (auto address = parse_server_address(*stored.url)) return std::move(*address);
  }
  auto address = parse_server_address(default_address);
  // The default is fixed when the program is built, and the unit tests check
  // it; a build whose default is no server address cannot run at all.
  if (!address) std::abort();
  return std::move(*address);
}

}  // namespace kestrow
