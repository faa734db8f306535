// The URL serializer and the components of the Standard's URL API.

#include <string>

#include "url/url.h"

namespace kestrow::url {

std::string Url::href(bool exclude_fragment) const {
  std::string out = scheme;
  out.push_back(':');
  if (host) {
    out += "//";
    if (has_credentials()) {
      out += username;
      if (!password.empty()) {
        out.push_back(':');
        out += password;
      }
      out.push_back('@');
    }
    out += host->text;
    if (port) {
      out.push_back(':');
      out += std::to_string(*port);
    }
  }
  // Without this, a path that starts with an empty segment would read back
  // as a host ("web+demo:/.//not-a-host/").
  if (!host && !has_opaque_path && path.size() > 1 && path[0].empty()) out += "/.";
  out += pathname();
  if (query) {
    out.push_back('?');
    out += *query;
  }
  if (!exclude_fragment && fragment) {
    out.push_back('#');
    out += *fragment;
  }
  return out;
}

std::string Url::protocol() const {
  return scheme + ":";
}

std::string Url::host_and_port() const {
  if (!host) return {};
  if (!port) return host->text;
  return host->text + ":" + std::to_string(*port);
}

std::string Url::hostname() const {
  return host ? host->text : std::string{};
}

std::string Url::port_text() const {
  return port ? std::to_string(*port) : std::string{};
}

// Each segment brings its own leading slash, so {"a", ""} gives "/a/", {""} gives "/", and an
// empty list gives an empty string.
std::string Url::pathname() const {
  if (has_opaque_path) return opaque_path;
  std::string out;
  for (const std::string& segment : path) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string Url::search() const {
  // An absent query and an empty one both return an empty string here; href() is where the two
  // still differ.
  if (!query || query->empty()) return {};
  return "?" + *query;
}

std::string Url::hash() const {
  if (!fragment || fragment->empty()) return {};
  return "#" + *fragment;
}

}  // namespace kestrow::url
