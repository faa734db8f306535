/*
 * Turns the update server's reply into an offer, nothing, or an error. The reply's status and size
 * are judged first, then the JSON is read field by field into a manifest, and only then are the
 * versions compared and this platform's package picked. The helpers return plain text saying what
 * is wrong, which the reply check wraps into an update error. Reading stops at the first problem,
 * so a manifest is never returned half filled.
 */
#include "update/manifest.h"

#include <nlohmann/json.hpp>

#include "update/update_settings.h"
#include "url/url.h"

namespace kestrow {
namespace {

using Json = nlohmann::json;

// Whether `text` holds `count` ASCII digits from `at` on.
bool digits_at(std::string_view text, std::size_t at, std::size_t count) {
  // Makes a position at the very end of the text a plain "no", which the fraction loop of
  // is_rfc3339 relies on to stop.
  if (at + count > text.size()) return false;
  for (std::size_t index = at; index < at + count; ++index)
    if (text[index] < '0' || text[index] > '9') return false;
  return true;
}

// The two-digit number at `at`, when it lies from `low` to `high`.
bool two_digits_within(std::string_view text, std::size_t at, int low, int high) {
  if (!digits_at(text, at, 2)) return false;
  // The characters "4" and "7" give 4 * 10 + 7 = 47.
  const int number = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return number >= low && number <= high;
}

// pub_date is an RFC 3339 date and time, e.g. 2025-05-01T12:00:00Z or
// 2025-05-01T12:00:00.5+02:00. Read by hand: a std::regex did it once, and
// libstdc++ matches by recursion, one level per character, so a long
// fraction of a second overflowed the stack.
bool is_rfc3339(std::string_view text) {
  // "YYYY-MM-DD", "T", "hh:mm:ss": 19 characters.
  if (!digits_at(text, 0, 4) || text.size() < 19 || text[4] != '-' ||
      !two_digits_within(text, 5, 1, 12) || text[7] != '-' || !two_digits_within(text, 8, 1, 31))
    return false;
  // The length test above makes the fixed positions up to 18 readable. RFC 3339 lets the "T" be
  // lower case or a space.
  if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') return false;
  // Seconds go up to 60 to admit a leap second.
  if (!two_digits_within(text, 11, 0, 23) || text[13] != ':' ||
      !two_digits_within(text, 14, 0, 59) || text[16] != ':' || !two_digits_within(text, 17, 0, 60))
    return false;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    // Remembers where the digits begin, so that a point with no digit after it, as in
    // "12:00:00.Z", is refused.
    const std::size_t fraction = ++at;
    while (digits_at(text, at, 1)) ++at;
    if (at == fraction) return false;
  }
  // When the text ends after the seconds this is empty and matches neither form below, so a time
  // without a zone is refused.
  const std::string_view zone = text.substr(at);
  if (zone == "Z" || zone == "z") return true;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') &&
         two_digits_within(zone, 1, 0, 23) && zone[3] == ':' && two_digits_within(zone, 4, 0, 59);
}

// The result converts to the error of any expected type with a string error, so readers with
// different value types can share it.
tl::unexpected<std::string> problem(std::string text) {
  return tl::unexpected(std::move(text));
}

// A missing or null key reads as nothing; any other value must be a string.
tl::expected<std::optional<std::string>, std::string> optional_string(const Json& object,
                                                                      const char* key) {
  const auto found = object.find(key);
  // The empty optional returned here is a success, not an error: callers test the expected first
  // and the optional inside it second.
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) return problem(std::string("\"") + key + "\" is not a string");
  return found->get<std::string>();
}

tl::expected<std::string, std::string> required_string(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return problem(std::string("\"") + key + "\" is missing");
  // A null value ends here as well, unlike in optional_string.
  if (!found->is_string()) return problem(std::string("\"") + key + "\" is not a string");
  return found->get<std::string>();
}

tl::expected<PlatformPackage, std::string> read_platform(const std::string& name,
                                                         const Json& entry) {
  // Looking up a key in a value that is not an object finds nothing, so without this test the
  // message would wrongly blame a missing "url".
  if (!entry.is_object()) return problem("the entry for " + name + " is not an object");
  auto url = required_string(entry, "url");
  if (!url) return problem("the entry for " + name + ": " + url.error());
  auto signature = required_string(entry, "signature");
  if (!signature) return problem("the entry for " + name + ": " + signature.error());
  return PlatformPackage{std::move(*url), std::move(*signature)};
}

UpdateError invalid_manifest(const std::string& why) {
  return other_error("the update manifest is not valid: " + why);
}

}  // namespace

tl::expected<Manifest, std::string> read_manifest(std::string_view body) {
  // With exceptions off, malformed input, including text after the JSON value, comes back as a
  // discarded value that must be tested before use.
  const Json json = Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return problem("it is not JSON");
  if (!json.is_object()) return problem("it is not a JSON object");

  Manifest manifest;
  auto version = required_string(json, "version");
  if (!version) return problem(version.error());
  // Parsed before the text is moved into the manifest, because the error message still needs it.
  auto parsed = parse_version(*version);
  if (!parsed) return problem("\"version\" is not a semantic version: " + *version);
  manifest.version = std::move(*version);
  manifest.parsed_version = std::move(*parsed);

  auto notes = optional_string(json, "notes");
  if (!notes) return problem(notes.error());
  manifest.notes = std::move(*notes);
  auto pub_date = optional_string(json, "pub_date");
  if (!pub_date) return problem(pub_date.error());
  // The first star unwraps the expected, the second the optional. An absent or null date skips the
  // format test.
  if (pub_date.value() && !is_rfc3339(**pub_date))
    return problem("\"pub_date\" is not an RFC 3339 date: " + **pub_date);
  manifest.pub_date = std::move(*pub_date);

  const auto platforms = json.find("platforms");
  if (platforms == json.end()) return problem("\"platforms\" is missing");
  if (!platforms->is_object()) return problem("\"platforms\" is not an object");
  // Entries for other platforms are read just as strictly, so one malformed entry refuses the
  // whole manifest.
  for (const auto& [name, entry] : platforms->items()) {
    auto package = read_platform(name, entry);
    if (!package) return problem(package.error());
    manifest.platforms.emplace(name, std::move(*package));
  }
  return manifest;
}

tl::expected<std::optional<UpdateOffer>, UpdateError> read_check_reply(
    long status, std::string_view body, std::string_view current_version) {
  // Must come before the range test, which would let 204 through to be parsed as a manifest.
  if (status == 204) return std::nullopt;
  if (status < 200 || status > 299) return tl::unexpected(manifest_status_error(status));
  // Checked before parsing, so an oversized body costs no JSON work.
  if (body.size() > update_settings::manifest_size_limit)
    return tl::unexpected(invalid_manifest(
        "it is larger than " + std::to_string(update_settings::manifest_size_limit) + " bytes"));
  auto manifest = read_manifest(body);
  if (!manifest) return tl::unexpected(invalid_manifest(manifest.error()));

  const auto current = parse_version(current_version);
  if (!current)
    return tl::unexpected(other_error("the program's own version is not a semantic version: " +
                                      std::string(current_version)));
  // Equal versions give 0 and older ones a negative number, so a server offering 1.2.0 to a
  // program at 1.2.0 or 1.3.0 yields no offer.
  if (compare_versions(manifest->parsed_version, *current) <= 0) return std::nullopt;

  // Only a newer version needs this platform's package: a manifest that has
  // none for it yet is an error only once there is something to install.
  const auto found = manifest->platforms.find(update_settings::platform);
  if (found == manifest->platforms.end())
    return tl::unexpected(other_error("the update manifest has no entry for " +
                                      std::string(update_settings::platform)));
  const auto url = url::parse(found->second.url);
  if (!url || !url->is_http())
    return tl::unexpected(
        invalid_manifest("the package address is not an http or https URL: " + found->second.url));
  // The offer carries the address as the URL parser writes it, not the manifest's own spelling, so
  // what was checked is what gets used.
  return UpdateOffer{manifest->version, PlatformPackage{url->href(), found->second.signature}};
}

}  // namespace kestrow
