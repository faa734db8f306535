/*
 * Renders the server settings as JSON and stores a newly chosen server. Saving validates and
 * normalises the text first, and touches the settings file only once the choice is accepted.
 */
#include "server/server_choice.h"

#include "server/server_address.h"
#include "server/settings_file.h"

namespace kestrow {

nlohmann::ordered_json server_settings_json(const ServerSettingsReply& reply) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["url"] = reply.url;
  json["defaultUrl"] = reply.default_url;
  json["overridden"] = reply.overridden;
  return json;
}

tl::expected<void, std::string> save_server(const std::filesystem::path& data_dir,
                                            const std::optional<std::string>& typed,
                                            std::string_view default_address) {
  std::optional<std::string> chosen;
  // Nothing typed but white space chooses the default, as no text does.
  if (typed && !trim_white_space(*typed).empty()) {
    auto address = parse_server_address(*typed);
    if (!address) return tl::unexpected(address.error());
    chosen = bare_form(*address);
  }
  const auto default_server = parse_server_address(default_address);
  if (chosen && default_server && *chosen == bare_form(*default_server)) chosen.reset();

  // Reading first carries the saved zoom over, since the write replaces the whole file.
  Stored stored = read_stored(data_dir);
  stored.url = std::move(chosen);
  auto written = write_stored(data_dir, stored);
  if (!written) return tl::unexpected("Couldn't save the server: " + written.error());
  return {};
}

}  // namespace kestrow
