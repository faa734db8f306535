#include "web/deep_link.h"

#include "config/configuration.h"

namespace kestrow {

std::optional<url::Url> map_deep_link(const url::Url& server_url, std::string_view link) {
  const std::optional<url::Url> parsed = url::parse(link);
  if (!parsed || parsed->scheme != configuration::deep_link_scheme) return std::nullopt;
  if (!parsed->host || parsed->host->text != "app") return std::nullopt;

  // The server's origin followed by the link's path, query and fragment, read
  // again as one address: the parser puts the path in the server's form.
  std::string text = server_url.origin().serialize();
  text += parsed->pathname();
  if (parsed->query) text += "?" + *parsed->query;
  if (parsed->fragment) text += "#" + *parsed->fragment;
  std::optional<url::Url> page = url::parse(text);
  // Only a page of the server itself is ever the answer.
  if (!page || !(page->origin() == server_url.origin())) return std::nullopt;
  return page;
}

url::Url start_page(const url::Url& server_url, const std::vector<std::string>& launch_links) {
  for (const std::string& link : launch_links)
    if (std::optional<url::Url> page = map_deep_link(server_url, link)) return *page;
  return server_url;
}

}  // namespace kestrow
