/*
 * Turns a failed transfer, an HTTP status or a system error number into an UpdateError: a line for
 * standard error and the class by which update_dialogs.cpp picks the user's advice. Three small
 * makers fix the class, and the other error functions choose among them. Both status errors get
 * their wording from `status_text`. No state is kept between calls.
 */
#include "update/update_failure.h"

#include <cerrno>
#include <system_error>
#include <utility>

namespace kestrow {
namespace {

// The views point at string literals, so they stay valid for the whole run. A status not listed,
// such as 418, gives an empty view, which `status_text` tests for.
std::string_view reason_phrase(long status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "";
  }
}

}  // namespace

UpdateError network_error(std::string text) {
  return {FailureClass::network, std::move(text)};
}

UpdateError location_error(std::string text) {
  return {FailureClass::location, std::move(text)};
}

UpdateError other_error(std::string text) {
  return {FailureClass::other, std::move(text)};
}

// A reply that is too large did arrive, so advice to check the internet connection would mislead;
// `other` avoids it.
UpdateError transfer_error(bool body_too_large, std::string text) {
  return body_too_large ? other_error(std::move(text)) : network_error(std::move(text));
}

std::string status_text(long status) {
  std::string text = std::to_string(status);
  const std::string_view phrase = reason_phrase(status);
  // The space is added only with a phrase: 404 gives "404 Not Found", while 599 gives just "599".
  if (!phrase.empty()) text += " " + std::string(phrase);
  return text;
}

// Doesn't look at the status itself: the caller must have sorted out the good replies, as 200
// would also come back as an error. Even a 404 or 500 counts as `network`, so the dialog speaks of
// the connection and only this text holds the status.
UpdateError manifest_status_error(long status) {
  return network_error("Could not fetch a valid release JSON from the remote: status " +
                       status_text(status));
}

UpdateError download_status_error(long status) {
  return network_error("Download request failed with status: " + status_text(status));
}

// The number comes in as an argument because building strings may change errno; callers need to
// save it right after the failing call. With "rename" and EACCES, the text on Linux reads "rename:
// Permission denied".
UpdateError file_system_error(int error_number, std::string_view what) {
  std::string text = std::string(what) + ": " + std::system_category().message(error_number);
  switch (error_number) {
    case EACCES:
    case EPERM:
    case EROFS:
    // EXDEV means a rename or link between two file systems. Like the three above, it comes from
    // where the program is installed, so trying again in the same place wouldn't help.
    case EXDEV:
      return location_error(std::move(text));
    // A full disk (ENOSPC) ends up here, where the advice is to try again later.
    default:
      return other_error(std::move(text));
  }
}

}  // namespace kestrow
