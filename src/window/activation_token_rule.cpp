/*
 * Picks the token from two sources in order of preference, the same way for a launch and for
 * bringing a window forward. An empty string counts as absent, so it falls through to the next
 * source.
 */
#include "window/activation_token_rule.h"

namespace kestrow {

std::optional<std::string> carried_activation_token(
    std::optional<std::string_view> activation_token, std::optional<std::string_view> startup_id) {
  if (activation_token && !activation_token->empty()) return std::string(*activation_token);
  if (startup_id && !startup_id->empty()) return std::string(*startup_id);
  return std::nullopt;
}

std::optional<std::string> forward_activation_token(
    const std::optional<std::string>& with_request,
    const std::optional<std::string>& of_activation) {
  if (with_request && !with_request->empty()) return with_request;
  if (of_activation && !of_activation->empty()) return of_activation;
  return std::nullopt;
}

}  // namespace kestrow
