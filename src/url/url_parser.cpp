// The basic URL parser of the URL Standard, without a state override (the
// program never edits a URL in place), over the input's code points.

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "url/ascii.h"
#include "url/host_parser.h"
#include "url/percent_encoding.h"
#include "url/url.h"
#include "url/utf8.h"

namespace kestrow::url {

namespace {

// No code point has this value, so it stands for the end of input.
constexpr char32_t kEof = 0xFFFFFFFF;

// An absolute URL goes from its scheme through authority, host and port to the path. A relative
// one leaves no_scheme for relative or file and takes what it lacks from the base. File URLs never
// enter authority or port, so they get no credentials or port.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

bool is_c0_control_or_space(char32_t c) {
  return c <= 0x20;
}
bool is_ascii_tab_or_newline(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D;
}

// The older spelling "C|" counts too; path_state rewrites it to "C:" when it stores the segment.
bool is_windows_drive_letter(std::u32string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// The pair must be all that is left or be followed by a separator: "C:/x" counts, "C:x" does not.
bool starts_with_windows_drive_letter(std::u32string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char32_t third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lowercase(static_cast<unsigned char>(a[i])) !=
        ascii_lowercase(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Segments are compared in their encoded form and never decoded, so the escaped dot has to be
// matched as text, in either case.
bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ignoring_ascii_case(segment, "%2e");
}

bool is_double_dot_segment(std::string_view segment) {
  return segment == ".." || equals_ignoring_ascii_case(segment, ".%2e") ||
         equals_ignoring_ascii_case(segment, "%2e.") ||
         equals_ignoring_ascii_case(segment, "%2e%2e");
}

// Casts without checking, so the text must be ASCII. Both callers have tested that: one passes a
// scheme, the other a drive letter.
std::string to_ascii_string(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (const char32_t c : code_points) out.push_back(static_cast<char>(c));
  return out;
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 &&
      is_normalized_windows_drive_letter(url.path[0])) {
    return;
  }
  if (!url.path.empty()) url.path.pop_back();
}

// One run of the state machine. The pointer is signed: "decrease pointer by
// one" at the first code point makes it -1 until the loop moves it on.
struct Run {
  // A view of code points owned by run_parser, which must outlive the run, as must the base.
  std::u32string_view input;
  const Url* base = nullptr;
  Url url;
  State state = State::scheme_start;
  // Follows url.scheme; change the scheme through set_scheme so that the two stay in step.
  bool special = false;
  std::u32string buffer;  // scheme, userinfo, host and port text
  std::string segment;    // the path segment being built, already encoded
  bool at_sign_seen = false;
  // Keeps the colons of "[::1]" from being taken for the start of a port.
  bool inside_brackets = false;
  bool password_token_seen = false;
  std::ptrdiff_t pointer = 0;

  std::u32string_view remaining() const {
    // At the end of input this is one past the size, where substr would throw, hence the check
    // below.
    const auto next = static_cast<std::size_t>(pointer + 1);
    return next < input.size() ? input.substr(next) : std::u32string_view{};
  }
  bool remaining_starts_with(char32_t c) const {
    const std::u32string_view rest = remaining();
    return !rest.empty() && rest.front() == c;
  }
  // Needs a pointer from 0 to the input's size; at the size itself the view is empty.
  std::u32string_view from_pointer() const {
    return input.substr(static_cast<std::size_t>(pointer));
  }

  void set_scheme(std::string scheme) {
    url.scheme = std::move(scheme);
    special = is_special_scheme(url.scheme);
  }
  void copy_authority_from_base() {
    url.username = base->username;
    url.password = base->password;
    url.host = base->host;
    url.port = base->port;
  }
};

// Each state handles one code point and answers false for failure.

bool scheme_start_state(Run& run, char32_t c) {
  if (is_ascii_alpha(c)) {
    run.buffer.push_back(ascii_lowercase(c));
    run.state = State::scheme;
  } else {
    run.state = State::no_scheme;
    // The step back cancels the loop's advance, so the next state sees this code point again. At
    // the end of input it also keeps the loop running until that state has seen kEof. The states
    // below use the same device.
    --run.pointer;
  }
  return true;
}

bool scheme_state(Run& run, char32_t c) {
  if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
    run.buffer.push_back(ascii_lowercase(c));
    return true;
  }
  // What looked like a scheme was not one, as in "docs/a.html". The pointer goes to -1 so that the
  // loop restarts at the first code point.
  if (c != ':') {
    run.buffer.clear();
    run.state = State::no_scheme;
    run.pointer = -1;
    return true;
  }
  run.set_scheme(to_ascii_string(run.buffer));
  run.buffer.clear();
  // "file" is special too, so it must be tested before the general special cases.
  if (run.url.scheme == "file") {
    run.state = State::file;
  } else if (run.special && run.base != nullptr && run.base->scheme == run.url.scheme) {
    run.state = State::special_relative_or_authority;
  } else if (run.special) {
    run.state = State::special_authority_slashes;
  } else if (run.remaining_starts_with('/')) {
    run.state = State::path_or_authority;
    ++run.pointer;
  } else {
    // Without a slash after the colon the rest is one opaque string, as in "mailto:x".
    run.url.has_opaque_path = true;
    run.state = State::opaque_path;
  }
  return true;
}

bool no_scheme_state(Run& run, char32_t c) {
  const Url* base = run.base;
  // A base with an opaque path has no segments to resolve against, so it accepts nothing but a
  // fragment: "#top" works, "page" fails.
  if (base == nullptr || (base->has_opaque_path && c != '#')) return false;
  if (base->has_opaque_path) {
    run.set_scheme(base->scheme);
    run.url.has_opaque_path = true;
    run.url.opaque_path = base->opaque_path;
    run.url.query = base->query;
    run.url.fragment.emplace();
    run.state = State::fragment;
  } else {
    run.state = base->scheme == "file" ? State::file : State::relative;
    --run.pointer;
  }
  return true;
}

bool special_relative_or_authority_state(Run& run, char32_t c) {
  if (c == '/' && run.remaining_starts_with('/')) {
    run.state = State::special_authority_ignore_slashes;
    ++run.pointer;
  } else {
    run.state = State::relative;
    --run.pointer;
  }
  return true;
}

// The first slash has been consumed by scheme_state. A second one opens an authority; otherwise
// this code point begins the first segment, so "foo:/a" has the single segment "a".
bool path_or_authority_state(Run& run, char32_t c) {
  if (c == '/') {
    run.state = State::authority;
  } else {
    run.state = State::path;
    --run.pointer;
  }
  return true;
}

bool relative_state(Run& run, char32_t c) {
  run.set_scheme(run.base->scheme);
  if (c == '/' || (run.special && c == '\\')) {
    run.state = State::relative_slash;
    return true;
  }
  // Everything but the fragment is taken from the base first, then the input replaces parts of it:
  // "?" the query, "#" nothing more, and other text both the query and the last path segment.
  // Empty input keeps it all.
  run.copy_authority_from_base();
  run.url.path = run.base->path;
  run.url.query = run.base->query;
  if (c == '?') {
    run.url.query.emplace();
    run.state = State::query;
  } else if (c == '#') {
    run.url.fragment.emplace();
    run.state = State::fragment;
  } else if (c != kEof) {
    run.url.query.reset();
    // Against "/a/b", the reference "c" first leaves "/a" and so ends as "/a/c".
    shorten_path(run.url);
    run.state = State::path;
    --run.pointer;
  }
  return true;
}

bool relative_slash_state(Run& run, char32_t c) {
  if (run.special && (c == '/' || c == '\\')) {
    run.state = State::special_authority_ignore_slashes;
  } else if (c == '/') {
    run.state = State::authority;
  } else {
    // A single slash keeps the base's authority but not its path, which is built anew from the
    // root.
    run.copy_authority_from_base();
    run.state = State::path;
    --run.pointer;
  }
  return true;
}

bool special_authority_slashes_state(Run& run, char32_t c) {
  run.state = State::special_authority_ignore_slashes;
  if (c == '/' && run.remaining_starts_with('/')) {
    ++run.pointer;
  } else {
    --run.pointer;
  }
  return true;
}

bool special_authority_ignore_slashes_state(Run& run, char32_t c) {
  if (c != '/' && c != '\\') {
    run.state = State::authority;
    --run.pointer;
  }
  return true;
}

// Cannot know whether text is userinfo or host until it meets "@" or the end of the authority, so
// it buffers. In "u:p@h" the "@" turns "u:p" into user name and password; at the end the buffer
// holds "h", and moving back by its size plus one lets the loop land on "h" again.
bool authority_state(Run& run, char32_t c) {
  if (c == '@') {
    // A second "@" means the first belonged to the userinfo.
    if (run.at_sign_seen) run.buffer.insert(0, U"%40");
    run.at_sign_seen = true;
    for (const char32_t code_point : run.buffer) {
      // The first ":" separates the password; later ones are escaped as part of it. The flag lives
      // in the run because a further "@" continues the same userinfo.
      if (code_point == ':' && !run.password_token_seen) {
        run.password_token_seen = true;
        continue;
      }
      std::string& target = run.password_token_seen ? run.url.password : run.url.username;
      append_percent_encoded(target, code_point, EncodeSet::userinfo);
    }
    run.buffer.clear();
  } else if (c == kEof || c == '/' || c == '?' || c == '#' || (run.special && c == '\\')) {
    if (run.at_sign_seen && run.buffer.empty()) return false;
    // Everything after the last "@" is read again as the host.
    run.pointer -= static_cast<std::ptrdiff_t>(run.buffer.size()) + 1;
    run.buffer.clear();
    run.state = State::host;
  } else {
    run.buffer.push_back(c);
  }
  return true;
}

bool host_state(Run& run, char32_t c) {
  if (c == ':' && !run.inside_brackets) {
    // A port needs a host before it, even for a non-special scheme.
    if (run.buffer.empty()) return false;
    std::optional<Host> host = parse_host(run.buffer, !run.special);
    if (!host) return false;
    run.url.host = std::move(host);
    run.buffer.clear();
    run.state = State::port;
  } else if (c == kEof || c == '/' || c == '?' || c == '#' || (run.special && c == '\\')) {
    --run.pointer;
    if (run.special && run.buffer.empty()) return false;
    std::optional<Host> host = parse_host(run.buffer, !run.special);
    if (!host) return false;
    run.url.host = std::move(host);
    run.buffer.clear();
    run.state = State::path_start;
  } else {
    if (c == '[') run.inside_brackets = true;
    if (c == ']') run.inside_brackets = false;
    run.buffer.push_back(c);
  }
  return true;
}

bool port_state(Run& run, char32_t c) {
  if (is_ascii_digit(c)) {
    run.buffer.push_back(c);
    return true;
  }
  if (c != kEof && c != '/' && c != '?' && c != '#' && !(run.special && c == '\\')) return false;
  if (!run.buffer.empty()) {
    std::uint32_t port = 0;
    for (const char32_t digit : run.buffer) {
      port = port * 10 + static_cast<std::uint32_t>(digit - '0');
      // Checking after every digit keeps the sum far below 32-bit overflow however long the text
      // is, while leading zeros do no harm.
      if (port > 65535) return false;
    }
    const auto value = static_cast<std::uint16_t>(port);
    if (default_port(run.url.scheme) == value) {
      run.url.port.reset();
    } else {
      run.url.port = value;
    }
    run.buffer.clear();
  }
  run.state = State::path_start;
  --run.pointer;
  return true;
}

bool file_state(Run& run, char32_t c) {
  // Needed when the scheme came from the base through no_scheme, which leaves it unset.
  run.set_scheme("file");
  // Sets an empty host rather than none, which stands unless the base or the input supplies
  // another.
  run.url.host.emplace();
  if (c == '/' || c == '\\') {
    run.state = State::file_slash;
    return true;
  }
  const Url* base = run.base;
  if (base == nullptr || base->scheme != "file") {
    run.state = State::path;
    --run.pointer;
    return true;
  }
  run.url.host = base->host;
  run.url.path = base->path;
  run.url.query = base->query;
  if (c == '?') {
    run.url.query.emplace();
    run.state = State::query;
  } else if (c == '#') {
    run.url.fragment.emplace();
    run.state = State::fragment;
  } else if (c != kEof) {
    run.url.query.reset();
    // A drive letter in the input is a new root, so the base's path is discarded instead of
    // shortened.
    if (!starts_with_windows_drive_letter(run.from_pointer())) {
      shorten_path(run.url);
    } else {
      run.url.path.clear();
    }
    run.state = State::path;
    --run.pointer;
  }
  return true;
}

bool file_slash_state(Run& run, char32_t c) {
  if (c == '/' || c == '\\') {
    run.state = State::file_host;
    return true;
  }
  const Url* base = run.base;
  if (base != nullptr && base->scheme == "file") {
    run.url.host = base->host;
    if (!starts_with_windows_drive_letter(run.from_pointer()) && !base->path.empty() &&
        is_normalized_windows_drive_letter(base->path[0])) {
      run.url.path.push_back(base->path[0]);
    }
  }
  run.state = State::path;
  --run.pointer;
  return true;
}

bool file_host_state(Run& run, char32_t c) {
  if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
    run.buffer.push_back(c);
    return true;
  }
  --run.pointer;
  if (is_windows_drive_letter(run.buffer)) {
    // "file://C:/" has no host: the drive letter starts the path.
    run.segment = to_ascii_string(run.buffer);
    run.buffer.clear();
    // The delimiter is read again by path_state, which then closes the drive letter as the first
    // segment.
    run.state = State::path;
  } else if (run.buffer.empty()) {
    run.url.host.emplace();
    run.state = State::path_start;
  } else {
    std::optional<Host> host = parse_host(run.buffer, false);
    if (!host) return false;
    if (host->text == "localhost") host = Host{};
    run.url.host = std::move(host);
    run.buffer.clear();
    run.state = State::path_start;
  }
  return true;
}

bool path_start_state(Run& run, char32_t c) {
  if (run.special) {
    run.state = State::path;
    if (c != '/' && c != '\\') --run.pointer;
  } else if (c == '?') {
    run.url.query.emplace();
    run.state = State::query;
  } else if (c == '#') {
    run.url.fragment.emplace();
    run.state = State::fragment;
  } else if (c != kEof) {
    run.state = State::path;
    if (c != '/') --run.pointer;
  }
  return true;
}

// Collects a segment until a separator or the end, then resolves it at once, so the stored path
// never holds dot segments from the input.
bool path_state(Run& run, char32_t c) {
  const bool slash = c == '/' || (run.special && c == '\\');
  if (c != kEof && !slash && c != '?' && c != '#') {
    append_percent_encoded(run.segment, c, EncodeSet::path);
    return true;
  }
  Url& url = run.url;
  if (is_double_dot_segment(run.segment)) {
    shorten_path(url);
    // With no slash to follow, an empty segment keeps the trailing slash: "/a/b/.." becomes "/a/".
    if (!slash) url.path.emplace_back();
  } else if (is_single_dot_segment(run.segment)) {
    if (!slash) url.path.emplace_back();
  } else {
    // A drive letter counts only as the first segment of a file URL; elsewhere "C|" stays as it
    // is.
    if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(run.segment)) {
      run.segment[1] = ':';
    }
    url.path.push_back(std::move(run.segment));
  }
  // Also needed after the move above, which leaves the string in an unspecified state.
  run.segment.clear();
  if (c == '?') {
    url.query.emplace();
    run.state = State::query;
  } else if (c == '#') {
    url.fragment.emplace();
    run.state = State::fragment;
  }
  return true;
}

bool opaque_path_state(Run& run, char32_t c) {
  if (c == '?') {
    run.url.query.emplace();
    run.state = State::query;
  } else if (c == '#') {
    run.url.fragment.emplace();
    run.state = State::fragment;
  } else if (c == ' ') {
    // A space right before the query or fragment is encoded so that it
    // survives when they are later removed and the path ends the URL.
    const bool before_query_or_fragment =
        run.remaining_starts_with('?') || run.remaining_starts_with('#');
    run.url.opaque_path += before_query_or_fragment ? "%20" : " ";
  } else if (c != kEof) {
    // Only controls and non-ASCII are escaped, so quotes and brackets stay as typed.
    append_percent_encoded(run.url.opaque_path, c, EncodeSet::c0_control);
  }
  return true;
}

bool query_state(Run& run, char32_t c) {
  if (c == '#') {
    run.url.fragment.emplace();
    run.state = State::fragment;
  } else if (c != kEof) {
    // The two sets differ in the apostrophe, which is escaped for special schemes alone. The state
    // that led here has already created the query.
    append_percent_encoded(*run.url.query, c,
                           run.special ? EncodeSet::special_query : EncodeSet::query);
  }
  return true;
}

bool fragment_state(Run& run, char32_t c) {
  // A further "#" is plain text and stays unescaped, so nothing leaves this state but the end of
  // input.
  if (c != kEof) append_percent_encoded(*run.url.fragment, c, EncodeSet::fragment);
  return true;
}

// Hands the code point to the current state's handler. A new state needs a case here, as falling
// out of the switch fails the parse.
bool step(Run& run, char32_t c) {
  switch (run.state) {
    case State::scheme_start:
      return scheme_start_state(run, c);
    case State::scheme:
      return scheme_state(run, c);
    case State::no_scheme:
      return no_scheme_state(run, c);
    case State::special_relative_or_authority:
      return special_relative_or_authority_state(run, c);
    case State::path_or_authority:
      return path_or_authority_state(run, c);
    case State::relative:
      return relative_state(run, c);
    case State::relative_slash:
      return relative_slash_state(run, c);
    case State::special_authority_slashes:
      return special_authority_slashes_state(run, c);
    case State::special_authority_ignore_slashes:
      return special_authority_ignore_slashes_state(run, c);
    case State::authority:
      return authority_state(run, c);
    case State::host:
      return host_state(run, c);
    case State::port:
      return port_state(run, c);
    case State::file:
      return file_state(run, c);
    case State::file_slash:
      return file_slash_state(run, c);
    case State::file_host:
      return file_host_state(run, c);
    case State::path_start:
      return path_start_state(run, c);
    case State::path:
      return path_state(run, c);
    case State::opaque_path:
      return opaque_path_state(run, c);
    case State::query:
      return query_state(run, c);
    case State::fragment:
      return fragment_state(run, c);
  }
  return false;
}

// Decodes the input, trims controls and spaces at both ends, removes tabs and newlines, then runs
// the states over what is left. The first state to answer false ends the parse, and the half-built
// URL is dropped.
std::optional<Url> run_parser(std::string_view input, const Url* base) {
  const std::u32string decoded = utf8_decode(input);
  std::size_t begin = 0;
  std::size_t end = decoded.size();
  while (begin < end && is_c0_control_or_space(decoded[begin])) ++begin;
  while (end > begin && is_c0_control_or_space(decoded[end - 1])) --end;
  std::u32string code_points;
  code_points.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    // These go wherever they stand, even inside a scheme or host, so a line break within "https"
    // does not matter.
    if (!is_ascii_tab_or_newline(decoded[i])) code_points.push_back(decoded[i]);
  }

  Run run;
  run.input = code_points;
  run.base = base;
  const auto size = static_cast<std::ptrdiff_t>(code_points.size());
  for (;;) {
    const char32_t c =
        run.pointer < size ? code_points[static_cast<std::size_t>(run.pointer)] : kEof;
    if (!step(run, c)) return std::nullopt;
    // Tested after the step, because states need kEof to finish their work: host_state parses its
    // buffer on it and path_state stores the last segment. A handler that steps back there leaves
    // the pointer below size, so the next state gets kEof too.
    if (run.pointer >= size) break;
    ++run.pointer;
  }
  return std::move(run.url);
}

}  // namespace

std::optional<Url> parse(std::string_view input, const Url* base) {
  // Memory is the only thing that can run out here; an input too large to
  // hold is as unusable as an invalid one, and callers include C callbacks
  // that no exception may cross.
  try {
    return run_parser(input, base);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

}  // namespace kestrow::url
