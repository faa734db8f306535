// url-parse: reads one URL per line on standard input and prints, per line,
// its components as the URL API shows them, as one JSON object, or
// {"failure": true}. A developer tool for comparing the parser with others.
//
// Lines are raw bytes: only the line feed that ends a line is removed (the
// parser drops a carriage return itself). Ill-formed UTF-8 is decoded with
// replacement, as a browser decodes bytes, so it never fails the tool.

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "url/url.h"

namespace {

nlohmann::ordered_json describe(const std::optional<kestrow::url::Url>& url) {
  nlohmann::ordered_json out;
  if (!url) {
    out["failure"] = true;
    return out;
  }
  out["href"] = url->href();
  out["origin"] = url->origin().serialize();
  out["protocol"] = url->protocol();
  out["username"] = url->username;
  out["password"] = url->password;
  out["host"] = url->host_and_port();
  out["hostname"] = url->hostname();
  out["port"] = url->port_text();
  out["pathname"] = url->pathname();
  out["search"] = url->search();
  out["hash"] = url->hash();
  return out;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    const nlohmann::ordered_json result = describe(kestrow::url::parse(line));
    std::cout << result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  return 0;
}
