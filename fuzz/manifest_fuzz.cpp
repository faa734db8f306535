// libFuzzer target for the update manifest, read_manifest and
// read_check_reply: anyone on the network path to the update server, or the
// server itself, writes it.
//
// A manifest that reads has a semantic version and a date of the right form,
// and written again as JSON it reads as the same manifest. The check of a
// reply offers an update only for a manifest that reads, of a version above
// the program's, with this platform's package at an http or https address;
// it refuses what does not read as an error of class `other`, and it takes
// the statuses as statuses whatever the body.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "invariant.h"
#include "update/manifest.h"
#include "update/update_settings.h"
#include "url/url.h"

namespace {

using namespace kestrow;
using fuzz::require;
using Json = nlohmann::json;

constexpr std::string_view current_version = "1.0.10";

Json json_of(const Manifest& manifest) {
  Json platforms = Json::object();
  for (const auto& [name, package] : manifest.platforms)
    platforms[name] = {{"url", package.url}, {"signature", package.signature}};
  Json document = {{"version", manifest.version}, {"platforms", platforms}};
  if (manifest.notes) document["notes"] = *manifest.notes;
  if (manifest.pub_date) document["pub_date"] = *manifest.pub_date;
  return document;
}

bool same(const Manifest& a, const Manifest& b) {
  if (a.version != b.version || a.notes != b.notes || a.pub_date != b.pub_date ||
      a.platforms.size() != b.platforms.size() ||
      compare_versions(a.parsed_version, b.parsed_version) != 0)
    return false;
  for (const auto& [name, package] : a.platforms) {
    const auto found = b.platforms.find(name);
    if (found == b.platforms.end() || found->second.url != package.url ||
        found->second.signature != package.signature)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = fuzz::text_of(data, size);
  const auto manifest = read_manifest(body);
  if (manifest) {
    const auto version = parse_version(manifest->version);
    require(version && compare_versions(*version, manifest->parsed_version) == 0,
            "a manifest whose version is not the one it reads as", manifest->version);
    const std::string written = json_of(*manifest).dump();
    const auto again = read_manifest(written);
    require(again && same(*again, *manifest), "the manifest written again reads otherwise",
            written);
  }

  const auto reply = read_check_reply(200, body, current_version);
  if (!manifest || body.size() > update_settings::manifest_size_limit) {
    require(!reply && reply.error().failure_class == FailureClass::other,
            "a manifest that does not read is not refused as one");
  } else if (reply && *reply) {
    const UpdateOffer& offer = **reply;
    require(offer.version == manifest->version, "an offer of another version", offer.version);
    require(compare_versions(manifest->parsed_version, *parse_version(current_version)) > 0,
            "an offer of a version not above the program's", offer.version);
    const auto package = manifest->platforms.find(update_settings::platform);
    require(package != manifest->platforms.end() &&
                package->second.signature == offer.package.signature,
            "an offer of a package the manifest does not list for this platform");
    const auto address = url::parse(offer.package.url);
    require(address && address->is_http() && address->href() == offer.package.url,
            "an offer of a package at an address that is not http or https", offer.package.url);
  } else if (reply) {
    require(compare_versions(manifest->parsed_version, *parse_version(current_version)) <= 0,
            "no offer for a newer version", manifest->version);
  }

  const auto no_content = read_check_reply(204, body, current_version);
  require(no_content && !*no_content, "204 is not \"no update\"");
  const auto not_found = read_check_reply(404, body, current_version);
  require(!not_found && not_found.error().failure_class == FailureClass::network,
          "404 is not a network error");
  return 0;
}
