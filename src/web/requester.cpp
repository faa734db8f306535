#include "web/requester.h"

#include <algorithm>

#include "config/configuration.h"

namespace kestrow {

namespace {

bool clicked_in_the_requesting_document(const RequestSource& source) {
  if (!source.click) return false;
  if (!source.referrer || source.referrer->empty()) {
    const std::optional<url::Url> link = url::parse(source.click->link);
    const std::optional<url::Url> asked = url::parse(source.address);
    return link && asked && link->href() == asked->href();
  }
  const std::optional<url::Url> address = url::parse(*source.referrer);
  if (!address) return false;
  const url::Origin origin = address->origin();
  // An opaque origin ("null") is nobody's in particular.
  return !origin.opaque && origin.serialize() == source.click->origin;
}

}  // namespace

Requester requester_of(const RequestSource& source, const std::vector<url::Origin>& app_origins) {
  if (source.user_gesture && clicked_in_the_requesting_document(source)) return Requester::person;
  if (!source.referrer || source.referrer->empty()) return Requester::unknown;
  const std::optional<url::Url> address = url::parse(*source.referrer);
  if (!address) return Requester::unknown;
  if (address->scheme == configuration::local_scheme) return Requester::application;
  const url::Origin origin = address->origin();
  if (!origin.opaque &&
      std::find(app_origins.begin(), app_origins.end(), origin) != app_origins.end())
    return Requester::application;
  return Requester::another_site;
}

bool is_persons_or_applications(Requester requester) {
  return requester == Requester::person || requester == Requester::application;
}

}  // namespace kestrow
