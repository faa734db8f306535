/*
 * Builds the main page's payloads through the JSON library, so quotes and backslashes in a path
 * come out escaped.
 */
#include "web/main_page_command.h"

#include <nlohmann/json.hpp>

namespace kestrow {

std::string page_command_payload(PageCommand command) {
  return nlohmann::json(command.name).dump();
}

std::string open_page_payload(std::string_view path) {
  return nlohmann::ordered_json{{"open", path}}.dump();
}

std::string open_page_payload(std::string_view path,
                              const std::optional<std::string>& notification) {
  nlohmann::ordered_json payload{{"open", path}};
  // The key is written even without an identifier, as null, and ordered_json keeps it after
  // "open".
  payload["notification"] =
      notification ? nlohmann::ordered_json(*notification) : nlohmann::ordered_json(nullptr);
  return payload.dump();
}

}  // namespace kestrow
