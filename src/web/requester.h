#pragma once

// Who asked the engine for a navigation or a new window, as far as the engine
// and the program tell: the person (a click or key press of theirs), a
// document of the application, a document that withheld its address, or a
// document of another site. Pages embed frames of other sites (videos,
// documents, sign-in widgets, adverts), and those must not send the person's
// browser or mail client anything, open windows or move the application's
// page on their own.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace kestrow {

enum class Requester {
  // The person clicked or pressed a key in the document that asked.
  person,
  // A document of an application origin, or one of the program's own pages;
  // also the program itself.
  application,
  // A document that sent no address of its own: its referrer policy withheld
  // it, or the engine sends none for the address asked for (mailto:,
  // about:blank, the program's own pages).
  unknown,
  // A document of any other origin: a frame of another site.
  another_site,
};

// The person's latest press of a pointer button or a key in a page, as the
// document it landed in saw it (each frame's document reports its own).
struct PageClick {
  // The serialised origin of that document; a sandboxed document's is its
  // address's, and "null" one of neither.
  std::string origin;
  // The address of the link it was on, or nothing.
  std::string link;
  // A document of another origin got a message since: the engine carries
  // the click into the script that handles it.
  bool carried_elsewhere = false;
};

// What the engine and the program know of who asked.
struct RequestSource {
  // The address asked for.
  std::string_view address;
  // The engine's user-gesture flag. The engine carries a click on to script
  // the clicked document runs for a moment, a frame that document posted a
  // message to included, so on its own it tells only that somebody clicked.
  bool user_gesture = false;
  // The Referer header the engine put on the request: the address (or the
  // origin) of the document that made it. A document cannot name another
  // origin there than its own, but may withhold it.
  std::optional<std::string_view> referrer;
  // The person's latest click, when a page reported one.
  const PageClick* click = nullptr;
};

// The gesture counts as the person's only for the document they clicked in:
// the Referer names its origin; or, without a Referer, the request is for the
// very link they clicked, or for an address that is not a web address
// (about:blank, blob:, mailto:, for which the engine names no document) while
// the click was carried to no document of another origin. Otherwise the
// Referer tells who asked.
Requester requester_of(const RequestSource& source, const std::vector<url::Origin>& app_origins);

// The person, or the application itself.
bool is_persons_or_applications(Requester requester);

}  // namespace kestrow
