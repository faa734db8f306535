#pragma once

// Which addresses the program accepts as the server of the web application,
// and which server a run uses.

#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "server/settings_file.h"
#include "url/url.h"

namespace kestrow {

// The example that the messages for a rejected address show.
inline constexpr std::string_view example_server_address = "https://kestrow.example.com";

// A server address from text the user typed, an environment variable or the
// settings file: an https URL (http for loopback hosts only) with a host, the
// path "/" and nothing else. White space around the text and every "/" at its
// end are dropped, and text without "://" means https. A rejection is a
// message for the person who typed the text.
tl::expected<url::Url, std::string> parse_server_address(std::string_view text);

// The text without Unicode white space at either end. An ill-formed byte
// sequence is not white space.
std::string_view trim_white_space(std::string_view text);

// The address without its trailing "/": the form saved, shown and compared.
std::string bare_form(const url::Url& address);

// The server for this run: the environment's address when it is valid UTF-8
// and a server address, else the saved one when it is a server address, else
// the default. Values that are not server addresses are skipped silently.
// The default must be a server address.
url::Url resolve_server(std::optional<std::string_view> environment_value, const Stored& stored,
                        std::string_view default_address);

}  // namespace kestrow
