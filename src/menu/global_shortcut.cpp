#include "menu/global_shortcut.h"

namespace kestrow {

namespace {

// "The sender's unique name with the initial ':' removed and all '.' replaced
// by '_'", as the portal names its request and session objects.
std::string portal_object_path(std::string_view kind, std::string_view unique_name,
                               std::string_view token) {
  if (unique_name.size() < 2 || unique_name.front() != ':' || token.empty()) return {};
  std::string sender(unique_name.substr(1));
  for (char& character : sender)
    if (character == '.') character = '_';
  std::string path = "/org/freedesktop/portal/desktop/";
  path.append(kind).append("/").append(sender).append("/").append(token);
  return path;
}

}  // namespace

std::string portal_request_path(std::string_view unique_name, std::string_view token) {
  return portal_object_path("request", unique_name, token);
}

std::string portal_session_path(std::string_view unique_name, std::string_view token) {
  return portal_object_path("session", unique_name, token);
}

std::string portal_response_error(std::uint32_t response) {
  switch (response) {
    case 0:
      return {};
    case 1:
      return "the desktop's portal says the binding was cancelled";
    default:
      return "the desktop's portal ended the binding (response " + std::to_string(response) + ")";
  }
}

std::string hotkey_failure_reason(const std::optional<std::string>& x11_grab_error,
                                  const std::string& portal_error) {
  return x11_grab_error ? *x11_grab_error : portal_error;
}

}  // namespace kestrow
