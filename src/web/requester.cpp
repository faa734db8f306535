/*
 * Sorts a request by what the engine tells of it: the gesture flag first, then the referrer's
 * scheme, then its origin against the application's list.
 */
#include "web/requester.h"

#include <algorithm>

#include "config/configuration.h"

namespace kestrow {

Requester requester_of(bool user_gesture, std::optional<std::string_view> referrer,
                       const std::vector<url::Origin>& app_origins) {
  if (user_gesture) return Requester::person;
  // A missing or empty referrer, like one that does not parse, gives unknown, which
  // is_persons_or_applications refuses just as it does another_site.
  if (!referrer || referrer->empty()) return Requester::unknown;
  const std::optional<url::Url> address = url::parse(*referrer);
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
