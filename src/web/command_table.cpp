/*
 * Builds a table at compile time with one row per alternative of the `Command` variant, pairing
 * the command's name and permissions with a function that reads its arguments. `read_command`
 * finds the row by name, parses the body into a JSON object and passes an `ArgumentReader` over it
 * to the row's function. That function fills the command's record, and `finish` returns either the
 * record as a `Command` or the first problem met. The lookups that need no body use the same
 * constant rows, so names and permissions cannot drift apart from the readers.
 */
#include "web/command_table.h"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace kestrow {
namespace {

using Json = nlohmann::json;
using namespace commands;

// Reads the named arguments of one call. Each read gives a value whatever
// happens; the first problem is kept, and `finish` turns it into the call's
// error. Arguments are read in the order the record lists them, so the error
// names the first bad one.
class ArgumentReader {
 public:
  // Keeps a view and a reference, not copies: the command name and the JSON must outlive the
  // reader.
  ArgumentReader(std::string_view command, const Json& arguments)
      : command_(command), arguments_(arguments) {}

  std::optional<std::string> optional_string(const char* key) {
    const Json* value = present(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) {
      fail(key, "expected a string");
      return std::nullopt;
    }
    return value->get<std::string>();
  }

  std::string required_string(const char* key) {
    const Json* value = present(key);
    if (!value) {
      fail(key, "missing required key");
      return std::string();
    }
    if (!value->is_string()) {
      fail(key, "expected a string");
      return std::string();
    }
    return value->get<std::string>();
  }

  // JSON numbers written with a decimal point or an exponent are floating
  // point to the parser (2.0 and 1e3 included), as is an integer too large
  // for 64 bits, so only its integer kinds can hold a count. A negative
  // integer is refused; "-0" is zero.
  std::uint32_t required_u32(const char* key) {
    const Json* value = present(key);
    if (!value) {
      fail(key, "missing required key");
      return 0;
    }
    // 4294967295 is accepted; 4294967296 fails the range test and drops through to the error
    // below. The parser stores non-negative integers as unsigned, so the signed branch sees only
    // numbers written with a minus sign.
    if (value->is_number_unsigned()) {
      const auto number = value->get<std::uint64_t>();
      if (number <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(number);
    } else if (value->is_number_integer() && value->get<std::int64_t>() == 0) {
      return 0;
    }
    fail(key, "expected an unsigned 32-bit integer");
    return 0;
  }

  template <typename Record>
  tl::expected<Command, std::string> finish(Record record) {
    // Moves the error text out, so call this once per reader. After a problem the record holds
    // placeholders such as "" or 0 and is dropped here.
    if (problem_) return tl::unexpected(std::move(*problem_));
    return Command(std::move(record));
  }

 private:
  // The value of `key`, or nothing when the key is missing or null.
  const Json* present(const char* key) const {
    // The pointer returned leads into the parsed JSON itself. An explicit null is treated like a
    // missing key, so a required argument given as null reports "missing required key".
    const auto found = arguments_.find(key);
    if (found == arguments_.end() || found->is_null()) return nullptr;
    return &*found;
  }

  void fail(std::string_view key, std::string_view problem) {
    if (problem_) return;
    problem_ = "invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
               "`: " + std::string(problem);
  }

  std::string_view command_;
  const Json& arguments_;
  std::optional<std::string> problem_;
};

// One reader per row. A record without arguments reads as itself.

template <typename Record>
tl::expected<Command, std::string> read(std::type_identity<Record>, ArgumentReader& in) {
  // Overload resolution prefers the non-template readers below, so a record with fields but no
  // reader of its own lands here and stops the build.
  static_assert(std::is_empty_v<Record>, "a command with arguments needs a reader of its own");
  return in.finish(Record{});
}

tl::expected<Command, std::string> read(std::type_identity<Attach>, ArgumentReader& in) {
  return in.finish(Attach{.api_origin = in.optional_string("apiOrigin")});
}

tl::expected<Command, std::string> read(std::type_identity<Notify>, ArgumentReader& in) {
  // Braced initialisers run left to right, so for {} the error names "title", not "body".
  return in.finish(Notify{.title = in.required_string("title"),
                          .body = in.required_string("body"),
                          .path = in.optional_string("path"),
                          .notification = in.optional_string("notification")});
}

tl::expected<Command, std::string> read(std::type_identity<SetBadge>, ArgumentReader& in) {
  return in.finish(SetBadge{.count = in.required_u32("count")});
}

tl::expected<Command, std::string> read(std::type_identity<SetServer>, ArgumentReader& in) {
  return in.finish(SetServer{.url = in.optional_string("url")});
}

tl::expected<Command, std::string> read(std::type_identity<TrustCertificate>, ArgumentReader& in) {
  return in.finish(TrustCertificate{.fingerprint = in.required_string("fingerprint")});
}

tl::expected<Command, std::string> read(std::type_identity<EventListen>, ArgumentReader& in) {
  return in.finish(EventListen{.event = in.required_string("event")});
}

tl::expected<Command, std::string> read(std::type_identity<EventUnlisten>, ArgumentReader& in) {
  return in.finish(
      EventUnlisten{.event = in.required_string("event"), .id = in.required_u32("id")});
}

using Reader = tl::expected<Command, std::string> (*)(ArgumentReader&);

struct Row {
  CommandFacts facts;
  Reader read;
};

// Expands to one row per variant index, in the variant's order. The lambdas capture nothing, so
// they convert to plain function pointers, and the `type_identity` tag picks the overload.
template <std::size_t... Index>
constexpr auto make_rows(std::index_sequence<Index...>) {
  return std::array<Row, sizeof...(Index)>{
      Row{CommandFacts{std::variant_alternative_t<Index, Command>::name,
                       permissions_of<std::variant_alternative_t<Index, Command>>},
          [](ArgumentReader& in) {
            return read(std::type_identity<std::variant_alternative_t<Index, Command>>{}, in);
          }}...};
}

constexpr auto rows = make_rows(std::make_index_sequence<std::variant_size_v<Command>>{});

// Copied out of the rows because a span needs the facts side by side, without the reader pointers
// between them. Static storage keeps the span from `command_table` valid.
constexpr auto facts = [] {
  std::array<CommandFacts, rows.size()> all{};
  for (std::size_t index = 0; index < rows.size(); ++index) all[index] = rows[index].facts;
  return all;
}();

const Row* find_row(std::string_view name) {
  for (const Row& row : rows)
    if (row.facts.name == name) return &row;
  return nullptr;
}

}  // namespace

std::span<const CommandFacts> command_table() {
  return facts;
}

std::optional<CommandFacts> command_facts(std::string_view name) {
  const Row* row = find_row(name);
  if (!row) return std::nullopt;
  return row->facts;
}

tl::expected<Command, std::string> read_command(std::string_view name, std::string_view body) {
  const Row* row = find_row(name);
  if (!row) return tl::unexpected("unknown command `" + std::string(name) + "`");

  const auto invalid_body = [&](std::string_view problem) {
    return tl::unexpected("invalid args for command `" + std::string(name) +
                          "`: " + std::string(problem));
  };
  // Stays {} for an empty body, so a command with only optional arguments succeeds and one with a
  // required argument reports the missing key.
  Json arguments = Json::object();
  if (!body.empty()) {
    // With exceptions off, a syntax error comes back as a discarded value, which must be tested
    // before anything else.
    arguments = Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
    if (arguments.is_discarded()) return invalid_body("malformed JSON");
  }
  // Bodies such as [1] or null are valid JSON but hold no named arguments.
  if (!arguments.is_object()) return invalid_body("expected a JSON object");
  ArgumentReader reader(name, arguments);
  return row->read(reader);
}

}  // namespace kestrow
