#include "web/requester.h"

#include "config/configuration.h"
#include "web/app_origins.h"

namespace kestrow {

namespace {

bool clicked_in_the_requesting_document(const RequestSource& source) {
  if (!source.click) return false;
  if (!source.referrer || source.referrer->empty()) {
    const std::optional<url::Url> link = url::parse(source.click->link);
    const std::optional<url::Url> asked = url::parse(source.address);
    if (!asked) return false;
    if (link && link->href() == asked->href()) return true;
    // The engine names no document on a request for about:blank, a blob:
    // address or a mail address: the click counts for those unless a
    // message carried it to another origin's document, which may be the
    // one asking. A web address without a Referer counts only as the very
    // link clicked.
    return !asked->is_http() && !source.click->carried_elsewhere;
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
  if (is_app_origin(address->origin(), app_origins)) return Requester::application;
  return Requester::another_site;
}

bool is_persons_or_applications(Requester requester) {
  return requester == Requester::person || requester == Requester::application;
}

}  // namespace kestrow
