#include "web/attach_reply.h"

#include <string>

#include "app/configuration.h"
#include "app/version.h"

namespace kestrow {

nlohmann::ordered_json attach_reply(bool hotkey_registered) {
  nlohmann::ordered_json reply = nlohmann::ordered_json::object();
  reply["version"] = std::string(configuration::version);
  reply["hotkey"] = hotkey_registered
                        ? nlohmann::ordered_json(std::string(configuration::hotkey_display))
                        : nlohmann::ordered_json(nullptr);
  reply["updates"] = true;
  return reply;
}

}  // namespace kestrow
