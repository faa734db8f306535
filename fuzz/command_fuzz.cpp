// libFuzzer target for the command bridge's request bodies: any page of the
// server, or a compromised server, writes them. The input is the command's
// name, a line feed, and the body.
//
// A call the table accepts gives the record of the command it names; its
// arguments, written again as a JSON object (absent optional ones left out,
// or written as null), are read as the very same arguments. A refusal is the
// table's error text. The bridge's gate, accept_command_request, gives the
// table's answer exactly for calls the grants allow, and "not allowed" for
// every other, whatever the body.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "invariant.h"
#include "url/url.h"
#include "web/command_request.h"
#include "web/command_table.h"
#include "web/grants.h"

namespace {

using namespace kestrow;
using fuzz::require;
using Json = nlohmann::json;

// The arguments of a checked call as a JSON object. `nulls` writes absent
// optional arguments as null instead of leaving them out.
struct ArgumentWriter {
  bool nulls = false;

  void optional(Json& object, const char* key, const std::optional<std::string>& value) const {
    if (value)
      object[key] = *value;
    else if (nulls)
      object[key] = nullptr;
  }

  Json operator()(const commands::Attach& call) const {
    Json object = Json::object();
    optional(object, "apiOrigin", call.api_origin);
    return object;
  }
  Json operator()(const commands::Notify& call) const {
    Json object = {{"title", call.title}, {"body", call.body}};
    optional(object, "path", call.path);
    optional(object, "notification", call.notification);
    return object;
  }
  Json operator()(const commands::SetBadge& call) const { return {{"count", call.count}}; }
  Json operator()(const commands::SetServer& call) const {
    Json object = Json::object();
    optional(object, "url", call.url);
    return object;
  }
  Json operator()(const commands::EventListen& call) const { return {{"event", call.event}}; }
  Json operator()(const commands::EventUnlisten& call) const {
    return {{"event", call.event}, {"id", call.id}};
  }
  template <typename Record>
  requires std::is_empty_v<Record> Json operator()(const Record&) const { return Json::object(); }
};

Json arguments_of(const Command& command, bool nulls = false) {
  return std::visit(ArgumentWriter{nulls}, command);
}

std::string_view name_of(const Command& command) {
  return std::visit([](const auto& record) { return std::decay_t<decltype(record)>::name; },
                    command);
}

bool same_answer(const tl::expected<Command, std::string>& a,
                 const tl::expected<Command, std::string>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return a.error() == b.error();
  return a->index() == b->index() && arguments_of(*a) == arguments_of(*b);
}

const std::vector<Grant>& grants() {
  static const std::vector<Grant> all = [] {
    std::vector<Grant> built = built_in_grants();
    built.push_back(server_grant(*url::parse("https://app.example.com/")).value());
    return built;
  }();
  return all;
}

struct Caller {
  const char* window_label;
  std::optional<std::string> origin_header;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text_of(data, size);
  const std::size_t line_end = input.find('\n');
  const std::string name(input.substr(0, line_end));
  const std::string body(line_end == std::string_view::npos ? std::string_view()
                                                            : input.substr(line_end + 1));

  const auto read = read_command(name, body);
  if (read) {
    require(command_facts(name).has_value(), "a call to a command the table does not know", name);
    require(name_of(*read) == name, "a call read as another command's record", name);
    for (const bool nulls : {false, true}) {
      const std::string written = arguments_of(*read, nulls).dump();
      const auto again = read_command(name, written);
      require(same_answer(again, read), "the arguments written again read as others", written);
    }
  } else if (command_facts(name)) {
    require(read.error().starts_with("invalid args "), "an unexpected refusal", read.error());
  } else {
    require(read.error() == "unknown command `" + name + "`", "an unexpected refusal",
            read.error());
  }

  const Caller callers[] = {
      {"main", "https://app.example.com"},     {"main", std::nullopt},
      {"server", "kestrow-local://localhost"}, {"viewer-1", "https://app.example.com"},
      {"main", "https://evil.example"},
  };
  for (const Caller& caller : callers) {
    const auto accepted = accept_command_request(
        grants(), CommandRequest{name, caller.window_label, caller.origin_header, body});
    std::optional<std::string_view> origin;
    if (caller.origin_header) origin = *caller.origin_header;
    if (command_allowed(grants(), name, caller.window_label, origin)) {
      require(same_answer(accepted, read), "the gate answers otherwise than the table", name);
    } else {
      require(!accepted && accepted.error() == "command `" + name + "` not allowed",
              "the gate lets through a call the grants refuse", name);
    }
  }
  return 0;
}
