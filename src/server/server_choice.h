#pragma once

// What the Change Server window reads and writes: which server this run uses,
// and saving the user's choice for the next run.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace kestrow {

struct ServerSettingsReply {
  std::string url;          // the bare form of this run's server
  std::string default_url;  // the bare form of the default server
  bool overridden = false;  // the environment sets the server for this run
};

// {"url", "defaultUrl", "overridden"} in this order.
nlohmann::ordered_json server_settings_json(const ServerSettingsReply& reply);

// Saves the server the user chose in the settings file of `data_dir`, keeping
// the saved zoom. Nothing, an empty text, white space and the default address
// itself all choose the default, saved as no server. The error is the
// message for the user: the address rule's, word for word, or "Couldn't save
// the server: " and the system's text; nothing is written then.
tl::expected<void, std::string> save_server(const std::filesystem::path& data_dir,
                                            const std::optional<std::string>& typed,
                                            std::string_view default_address);

}  // namespace kestrow
