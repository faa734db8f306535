#pragma once

// Who asked the engine for a navigation or a new window, as far as the engine
// tells: the person (a click or key press of theirs), a document of the
// application, a document that withheld its address, or a document of
// another site. Pages embed frames of other sites (videos, documents, sign-in
// widgets, adverts), and those must not send the person's browser or mail
// client anything, open windows or move the application's page on their own.

#include <optional>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace kestrow {

enum class Requester {
  // The engine's user-gesture flag: the person clicked or pressed a key.
  person,
  // A document of an application origin, or one of the program's own pages.
  application,
  // A document that sent no address of its own: its referrer policy withheld
  // it, or the engine sends none for the address asked for (mailto:,
  // about:blank, the program's own pages).
  unknown,
  // A document of any other origin: a frame of another site.
  another_site,
};

// `user_gesture` is the engine's flag; `referrer` is the Referer header the
// engine put on the request, the address (or the origin) of the document that
// made it. A document cannot name another origin there than its own.
Requester requester_of(bool user_gesture, std::optional<std::string_view> referrer,
                       const std::vector<url::Origin>& app_origins);

// The person, or the application itself.
bool is_persons_or_applications(Requester requester);

}  // namespace kestrow
