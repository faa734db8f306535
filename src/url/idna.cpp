#include "url/idna.h"

#include <unicode/uidna.h>

#include <climits>
#include <memory>

#include "url/ascii.h"

namespace kestrow::url {

namespace {

// The Standard's options: CheckBidi, CheckJoiners and nontransitional
// processing on; UseSTD3ASCIIRules off. ICU always checks hyphens and DNS
// lengths, so those errors are ignored below instead (CheckHyphens and
// VerifyDnsLength are false). ICU never ignores invalid Punycode, which is
// what the Standard asks for. ICU refuses to encode a label of more than 1000
// code points; such a domain fails here where the Standard would take it.
constexpr std::uint32_t kOptions =
    UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII;

constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

struct UidnaDeleter {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// ICU's UTS #46 object is immutable once opened, so one instance serves every
// thread. It stays null when ICU's data cannot be loaded; then every
// non-ASCII domain fails.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, UidnaDeleter> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(kOptions, &status);
    if (U_FAILURE(status)) {
      if (idna != nullptr) uidna_close(idna);
      idna = nullptr;
    }
    return std::unique_ptr<UIDNA, UidnaDeleter>(idna);
  }();
  return instance.get();
}

std::u16string to_utf16(std::u32string_view code_points) {
  std::u16string out;
  out.reserve(code_points.size());
  for (const char32_t c : code_points) {
    if (c >= 0x10000) {
      const char32_t offset = c - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::optional<std::string> uts46_to_ascii(std::u32string_view domain) {
  const UIDNA* idna = uts46();
  if (idna == nullptr) return std::nullopt;
  const std::u16string source = to_utf16(domain);
  if (source.size() > INT32_MAX / 4) return std::nullopt;
  const auto source_length = static_cast<std::int32_t>(source.size());
  std::u16string result(source.size() + 64, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info{};
    info.size = static_cast<std::int16_t>(sizeof(UIDNAInfo));
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length =
        uidna_nameToASCII(idna, source.data(), source_length, result.data(),
                          static_cast<std::int32_t>(result.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
      result.assign(static_cast<std::size_t>(length), u'\0');
      continue;
    }
    if (U_FAILURE(status) || length < 0) return std::nullopt;
    if ((info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(length));
    for (std::int32_t i = 0; i < length; ++i) {
      const char16_t unit = result[static_cast<std::size_t>(i)];
      if (unit >= 0x80) return std::nullopt;
      ascii.push_back(static_cast<char>(unit));
    }
    return ascii;
  }
  return std::nullopt;
}

}  // namespace

bool is_forbidden_host_code_point(char32_t c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(char32_t c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::optional<std::string> domain_to_ascii(std::u32string_view domain) {
  bool all_ascii = true;
  for (const char32_t c : domain) all_ascii = all_ascii && c < 0x80;
  std::optional<std::string> result;
  if (all_ascii) {
    // The Standard takes an all-ASCII domain as it is, apart from case, with
    // its "xn--" labels unchecked: names that DNS serves must keep working.
    result.emplace();
    result->reserve(domain.size());
    for (const char32_t c : domain) result->push_back(static_cast<char>(ascii_lowercase(c)));
  } else {
    result = uts46_to_ascii(domain);
  }
  if (!result || result->empty()) return std::nullopt;
  for (const char c : *result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return result;
}

}  // namespace kestrow::url
