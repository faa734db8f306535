#include "web/navigation_policy.h"

#include "config/configuration.h"
#include "url/ascii.h"
#include "url/percent_encoding.h"
#include "web/app_origins.h"

namespace kestrow {
namespace {

NavigationDecision load() {
  return {.action = NavigationAction::load, .address_to_open = {}, .diagnostic = {}};
}

// A mailto: field that some mail clients read as a local file to attach,
// named in any case and with any of its letters percent-encoded.
bool names_an_attachment(std::string_view field) {
  std::string name = url::percent_decode(field.substr(0, field.find('=')));
  for (char& character : name)
    character = static_cast<char>(url::ascii_lowercase(static_cast<unsigned char>(character)));
  return name == "attach" || name == "attachment";
}

// The address without its attachment fields; every other field stays as it
// was written, in its order.
url::Url without_attachments(url::Url address) {
  if (!address.query) return address;
  std::string kept;
  std::string_view rest = *address.query;
  while (true) {
    const std::size_t end = rest.find('&');
    const std::string_view field = rest.substr(0, end);
    if (!names_an_attachment(field)) {
      if (!kept.empty()) kept += '&';
      kept += field;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  address.query = kept.empty() ? std::nullopt : std::optional<std::string>(std::move(kept));
  return address;
}

NavigationDecision open_externally(const url::Url& address) {
  return {.action = NavigationAction::open_externally,
          .address_to_open = address.href(),
          .diagnostic = {}};
}

// The scheme comes from the parser, so it holds only ASCII letters, digits,
// "+", "-" and "." and is safe to write as it is.
NavigationDecision refuse(std::string_view scheme) {
  std::string line = "not opening a ";
  line += scheme;
  line += ": link";
  return {.action = NavigationAction::refuse, .address_to_open = {}, .diagnostic = std::move(line)};
}

NavigationDecision stay(std::string diagnostic) {
  return {.action = NavigationAction::refuse,
          .address_to_open = {},
          .diagnostic = std::move(diagnostic)};
}

}  // namespace

NavigationDecision decide_navigation(std::string_view address,
                                     const std::vector<url::Origin>& app_origins) {
  const std::optional<url::Url> parsed = url::parse(address);
  // The engine hands over addresses it has parsed itself, so this is rare. The
  // text is not echoed: it could hold anything, a line feed included.
  if (!parsed) {
    return {.action = NavigationAction::refuse,
            .address_to_open = {},
            .diagnostic = "not opening an unreadable link"};
  }

  const std::string& scheme = parsed->scheme;
  if (scheme == configuration::local_scheme) return load();
  if (scheme == "about") return load();
  if (parsed->is_http()) {
    if (is_app_origin(parsed->origin(), app_origins)) return load();
    return open_externally(*parsed);
  }
  if (scheme == "blob") {
    // A blob address has the origin of the page that made it.
    if (is_app_origin(parsed->origin(), app_origins)) return load();
    return refuse(scheme);
  }
  if (scheme == "mailto") return open_externally(without_attachments(*parsed));
  return refuse(scheme);
}

NavigationDecision decide_navigation_step(std::string_view address,
                                          const std::vector<url::Origin>& app_origins,
                                          NavigationStage stage, Requester requester) {
  NavigationDecision decision = decide_navigation(address, app_origins);
  switch (decision.action) {
    case NavigationAction::load:
      // The engine lets a frame of another site move the page to any address
      // of the page's own site; only the Referer tells who asked.
      if (stage == NavigationStage::main_frame_response && requester == Requester::another_site)
        return stay("not letting another site's frame move the page");
      return decision;
    case NavigationAction::open_externally:
      // A frame's own load of another site, or the main frame's move to one,
      // which its response will show.
      if (stage == NavigationStage::other_navigation &&
          !decision.address_to_open.starts_with("mailto:"))
        return {.action = NavigationAction::load, .address_to_open = {}, .diagnostic = {}};
      // A failure says nothing of who asked; the person's and the
      // application's moves to another site were answered before.
      if (stage == NavigationStage::main_frame_failure) return stay({});
      if (!is_persons_or_applications(requester)) return stay("not opening a link nobody clicked");
      return decision;
    case NavigationAction::refuse:
      return decision;
  }
  return decision;
}

Requester requester_of(const NavigationRequest& request,
                       const std::vector<url::Origin>& app_origins) {
  const Requester requester = requester_of(
      RequestSource{.address = request.address,
                    .user_gesture = request.user_gesture,
                    .referrer = request.referrer
                                    ? std::optional<std::string_view>(*request.referrer)
                                    : std::nullopt,
                    .click = request.click ? &*request.click : nullptr},
      app_origins);
  if (requester != Requester::unknown || request.program_asked ||
      request.stage != NavigationStage::main_frame_response)
    return requester;
  const std::optional<url::Url> shown = url::parse(request.shown_page);
  if (shown && shown->is_http() && is_app_origin(shown->origin(), app_origins))
    return Requester::another_site;
  return requester;
}

}  // namespace kestrow
