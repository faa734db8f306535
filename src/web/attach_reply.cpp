/*
 * Builds the reply as an ordered JSON object, which keeps keys in insertion order, so the order of
 * the assignments is the order sent.
 */
#include "web/attach_reply.h"

#include "config/configuration.h"

namespace kestrow {

nlohmann::ordered_json attach_reply(const std::optional<std::string>& hotkey,
                                    bool installs_updates) {
  nlohmann::ordered_json reply = nlohmann::ordered_json::object();
  reply["version"] = std::string(configuration::version);
  // A missing hotkey is written as null, so the key is present either way.
  reply["hotkey"] = hotkey ? nlohmann::ordered_json(*hotkey) : nlohmann::ordered_json(nullptr);
  reply["updates"] = installs_updates;
  return reply;
}

}  // namespace kestrow
