/*
 * Turns a command name and the raw body of its call into a typed argument record, or into error
 * text. read_command_arguments finds the name in a table of readers, parses the body, and passes
 * the resulting JSON object to that command's reader. The reader pulls out its keys through the
 * optional_string, required_string and required_u32 helpers, and the first failure ends the read
 * with its text. No state is kept between calls.
 */
#include "web/command_arguments.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "app/permissions.h"

namespace kestrow {
namespace {

using Json = nlohmann::json;
template <typename T>
using Checked = tl::expected<T, std::string>;

std::string invalid_argument(std::string_view command, std::string_view key,
                             std::string_view problem) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += problem;
  return text;
}

// For a problem with the body as a whole, found before any key is looked up, so the text names
// only the command.
std::string invalid_body(std::string_view command, std::string_view problem) {
  std::string text = "invalid args for command `";
  text += command;
  text += "`: ";
  text += problem;
  return text;
}

// The value of `key`, or nothing when the key is missing or null.
const Json* present_value(const Json& arguments, const char* key) {
  // The result points into `arguments`, so it may be used only while that object lives unchanged.
  const auto found = arguments.find(key);
  if (found == arguments.end() || found->is_null()) return nullptr;
  return &*found;
}

Checked<std::optional<std::string>> optional_string(const Json& arguments, std::string_view command,
                                                    const char* key) {
  const Json* value = present_value(arguments, key);
  // Absence is a success holding an empty optional, so callers must tell two layers apart: the
  // outer one says whether the read worked, the inner one whether a value was given.
  if (!value) return std::optional<std::string>();
  if (!value->is_string())
    return tl::unexpected(invalid_argument(command, key, "expected a string"));
  return std::optional<std::string>(value->get<std::string>());
}

Checked<std::string> required_string(const Json& arguments, std::string_view command,
                                     const char* key) {
  const Json* value = present_value(arguments, key);
  // An explicit null lands here too, since present_value treats it as absent: {"title": null}
  // gives the missing-key error, not the wrong-type one.
  if (!value) return tl::unexpected(invalid_argument(command, key, "missing required key"));
  if (!value->is_string())
    return tl::unexpected(invalid_argument(command, key, "expected a string"));
  return value->get<std::string>();
}

// JSON numbers written with a decimal point or an exponent are floating point
// to the parser (2.0 and 1e3 included), as is an integer too large for 64 bits,
// so only its integer kinds can hold a count. A negative integer is refused;
// "-0" is zero.
Checked<std::uint32_t> required_u32(const Json& arguments, std::string_view command,
                                    const char* key) {
  const Json* value = present_value(arguments, key);
  if (!value) return tl::unexpected(invalid_argument(command, key, "missing required key"));
  const auto refusal = [&] {
    return tl::unexpected(invalid_argument(command, key, "expected an unsigned 32-bit integer"));
  };
  // The parser stores non-negative integers as unsigned, so they are read at 64 bits and
  // range-checked before narrowing: 4294967295 passes, while 4294967296 is refused rather than
  // wrapping to 0.
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > std::numeric_limits<std::uint32_t>::max()) return refusal();
    return static_cast<std::uint32_t>(number);
  }
  // Only integers written with a minus sign get this far, because is_number_integer also holds for
  // unsigned values but those have already returned. Thus -0 gives 0 and -5 falls through to the
  // refusal.
  if (value->is_number_integer() && value->get<std::int64_t>() == 0) return std::uint32_t{0};
  return refusal();
}

using Reader = Checked<CommandArguments> (*)(const Json&);

Checked<CommandArguments> read_attach(const Json& arguments) {
  auto api_origin = optional_string(arguments, command_name::attach, "apiOrigin");
  if (!api_origin) return tl::unexpected(api_origin.error());
  return AttachArguments{.api_origin = std::move(*api_origin)};
}

Checked<CommandArguments> read_notify(const Json& arguments) {
  constexpr std::string_view command = command_name::notify;
  // The order of the reads decides which problem is reported: {"body": 5} fails on the missing
  // title, and the wrong type of body is never mentioned. Each result must be checked before it is
  // dereferenced below.
  auto title = required_string(arguments, command, "title");
  if (!title) return tl::unexpected(title.error());
  auto body = required_string(arguments, command, "body");
  if (!body) return tl::unexpected(body.error());
  auto path = optional_string(arguments, command, "path");
  if (!path) return tl::unexpected(path.error());
  auto notification = optional_string(arguments, command, "notification");
  if (!notification) return tl::unexpected(notification.error());
  return NotifyArguments{.title = std::move(*title),
                         .body = std::move(*body),
                         .path = std::move(*path),
                         .notification = std::move(*notification)};
}

Checked<CommandArguments> read_set_badge(const Json& arguments) {
  auto count = required_u32(arguments, command_name::set_badge, "count");
  if (!count) return tl::unexpected(count.error());
  return SetBadgeArguments{.count = *count};
}

Checked<CommandArguments> read_set_server(const Json& arguments) {
  auto address = optional_string(arguments, command_name::set_server, "url");
  if (!address) return tl::unexpected(address.error());
  return SetServerArguments{.url = std::move(*address)};
}

Checked<CommandArguments> read_listen(const Json& arguments) {
  auto event = required_string(arguments, command_name::event_listen, "event");
  if (!event) return tl::unexpected(event.error());
  return ListenArguments{.event = std::move(*event)};
}

Checked<CommandArguments> read_unlisten(const Json& arguments) {
  constexpr std::string_view command = command_name::event_unlisten;
  auto event = required_string(arguments, command, "event");
  if (!event) return tl::unexpected(event.error());
  auto id = required_u32(arguments, command, "id");
  if (!id) return tl::unexpected(id.error());
  return UnlistenArguments{.event = std::move(*event), .id = *id};
}

// Serves commands without arguments. The template parameter alone picks the variant alternative,
// which is how the caller can still tell such commands apart.
template <typename Arguments>
Checked<CommandArguments> read_nothing(const Json&) {
  return Arguments{};
}

struct CommandReader {
  std::string_view command;
  Reader read;
};

// Pairs a command name with the function that reads its arguments. A command without a row here is
// answered as unknown, even if CommandArguments has an alternative for it.
constexpr CommandReader readers[] = {
    {command_name::attach, read_attach},
    {command_name::notify, read_notify},
    {command_name::set_badge, read_set_badge},
    {command_name::check_updates, read_nothing<CheckUpdatesArguments>},
    {command_name::server_settings, read_nothing<ServerSettingsArguments>},
    {command_name::change_server, read_nothing<ChangeServerArguments>},
    {command_name::set_server, read_set_server},
    {command_name::event_listen, read_listen},
    {command_name::event_unlisten, read_unlisten},
    {command_name::window_close, read_nothing<CloseWindowArguments>},
    {command_name::window_start_dragging, read_nothing<StartDraggingArguments>},
    {command_name::window_toggle_maximize, read_nothing<ToggleMaximizeArguments>},
};

}  // namespace

Checked<CommandArguments> read_command_arguments(std::string_view command, std::string_view body) {
  const CommandReader* reader = nullptr;
  for (const CommandReader& candidate : readers) {
    if (candidate.command == command) reader = &candidate;
  }
  // Settled before the body is parsed, so an unknown name with a malformed body reports the name.
  if (!reader) return tl::unexpected("unknown command `" + std::string(command) + "`");

  Json arguments = Json::object();
  // An empty string is not valid JSON, so it skips the parser and leaves the empty object in
  // place. Required keys are then reported as missing.
  if (!body.empty()) {
    // With exceptions off, a syntax error comes back as a discarded value, which has to be tested
    // before anything else is done with it.
    arguments = Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
    if (arguments.is_discarded()) return tl::unexpected(invalid_body(command, "malformed JSON"));
  }
  // Valid JSON such as [] or 5 stops here, also for commands that take no arguments.
  if (!arguments.is_object()) {
    return tl::unexpected(invalid_body(command, "expected a JSON object"));
  }
  return reader->read(arguments);
}

}  // namespace kestrow
