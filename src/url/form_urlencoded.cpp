// application/x-www-form-urlencoded serialisation.

#include "url/percent_encoding.h"
#include "url/url.h"
#include "url/utf8.h"

namespace kestrow::url {

namespace {

// A space becomes "+", while a literal "+", "&" or "=" is in the form set and gets escaped, so the
// separators stay unambiguous: "a b+c" gives "a+b%2Bc".
void append_form_encoded(std::string& out, std::string_view text) {
  for (const char32_t c : utf8_decode(text)) {
    if (c == ' ') {
      out.push_back('+');
    } else {
      append_percent_encoded(out, c, EncodeSet::form_urlencoded);
    }
  }
}

}  // namespace

std::string form_urlencode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // The test on out suffices because an earlier pair has written at least its "=".
    if (!out.empty()) out.push_back('&');
    append_form_encoded(out, name);
    out.push_back('=');
    append_form_encoded(out, value);
  }
  return out;
}

}  // namespace kestrow::url
