#include "web/command_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

// Folds every refusal into no count, so the table below shows that a body was refused but not why.
// std::get relies on set_badge yielding a SetBadge and would throw on another alternative.
std::optional<std::uint32_t> badge_count(std::string_view body) {
  const auto arguments = read_command("set_badge", body);
  if (!arguments) return std::nullopt;
  return std::get<commands::SetBadge>(*arguments).count;
}

TEST(CommandTable, ABadgeCountIsAnUnsigned32BitIntegerWrittenAsOne) {
  struct Case {
    std::string_view body;
    std::optional<std::uint32_t> count;
  };
  // The number must be written as an integer, not merely equal one: 2.0 and 1e3 are refused, while
  // -0 reads as 0. 4294967295 is the largest 32-bit value; 4294967296 is refused rather than
  // wrapped to 0. The longer numbers sit at the edges of 64-bit integers, where a narrowing
  // conversion or a fallback to floating point could otherwise let a wrong count through.
  const std::vector<Case> cases = {
      {R"({"count": 0})", 0},
      {R"({"count": 12})", 12},
      {R"({"count": 4294967295})", 4294967295u},
      {R"({"count": -0})", 0},
      {R"({"count": 4294967296})", std::nullopt},
      {R"({"count": 18446744073709551615})", std::nullopt},
      {R"({"count": 18446744073709551616})", std::nullopt},
      {R"({"count": -1})", std::nullopt},
      {R"({"count": -9223372036854775808})", std::nullopt},
      {R"({"count": 2.5})", std::nullopt},
      {R"({"count": 2.0})", std::nullopt},
      {R"({"count": 0.0})", std::nullopt},
      {R"({"count": 1e3})", std::nullopt},
      {R"({"count": 1E3})", std::nullopt},
      {R"({"count": "12"})", std::nullopt},
      {R"({"count": true})", std::nullopt},
      {R"({"count": null})", std::nullopt},
      {R"({"count": [12]})", std::nullopt},
      {R"({"count": {"value": 12}})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"Count": 12})", std::nullopt},
      {R"({"count": 3, "extra": "ignored"})", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(badge_count(c.body), c.count) << c.body;
}

// A fault in one argument names that argument and the command, with different words for a missing
// key and a wrong type. A fault in the body as a whole names the command alone.
TEST(CommandTable, ErrorsNameTheArgumentAndTheCommand) {
  EXPECT_EQ(read_command("set_badge", R"({"count": -1})").error(),
            "invalid args `count` for command `set_badge`: expected an unsigned 32-bit integer");
  EXPECT_EQ(read_command("notify", R"({"body": "b"})").error(),
            "invalid args `title` for command `notify`: missing required key");
  EXPECT_EQ(read_command("notify", R"({"title": 1, "body": "b"})").error(),
            "invalid args `title` for command `notify`: expected a string");
  EXPECT_EQ(read_command("notify", "{").error(),
            "invalid args for command `notify`: malformed JSON");
  EXPECT_EQ(read_command("notify", "[]").error(),
            "invalid args for command `notify`: expected a JSON object");
  EXPECT_EQ(read_command("launch", "{}").error(), "unknown command `launch`");
}

TEST(CommandTable, TheBodyMustBeAJsonObjectAndAnEmptyBodyIsOne) {
  // Besides cut-off JSON and values that aren't objects, this holds a second value after the first
  // and a string with the byte 0xff, which is not valid UTF-8. A single space is refused too: only
  // a body of no bytes stands for an empty object.
  const std::vector<std::string_view> refused_bodies = {
      "{",    "{\"count\": 1", "not json", "[]",    "[{\"count\": 1}]",  "\"count\"", "12",
      "null", "true",          " ",        "{} {}", "{\"a\": \"\xff\"}",
  };
  for (const std::string_view body : refused_bodies) {
    // Neither command requires an argument, so a refusal here comes from the body's form and not
    // from a missing key.
    EXPECT_FALSE(read_command("check_updates", body)) << body;
    EXPECT_FALSE(read_command("attach", body)) << body;
  }
  for (const std::string_view body : {"", "{}", " {} ", R"({"anything": [1, {"x": null}]})"}) {
    EXPECT_TRUE(read_command("check_updates", body)) << body;
    EXPECT_TRUE(read_command("attach", body)) << body;
  }
}

TEST(CommandTable, NotifyNeedsTitleAndBodyAndTakesPathAndNotificationWhenGiven) {
  const auto full = read_command(
      "notify",
      R"({"title": "Due", "body": "Task 7", "path": "/tasks/7", "notification": "n-1", "x": 1})");
  ASSERT_TRUE(full);
  // Refers into full, which must outlive it.
  const auto& notify = std::get<commands::Notify>(*full);
  EXPECT_EQ(notify.title, "Due");
  EXPECT_EQ(notify.body, "Task 7");
  EXPECT_EQ(notify.path, "/tasks/7");
  EXPECT_EQ(notify.notification, "n-1");

  // Empty strings satisfy the required keys, and a null path ends up the same as the absent
  // notification.
  const auto nulls = read_command("notify", R"({"title": "", "body": "", "path": null})");
  ASSERT_TRUE(nulls);
  EXPECT_EQ(std::get<commands::Notify>(*nulls).path, std::nullopt);
  EXPECT_EQ(std::get<commands::Notify>(*nulls).notification, std::nullopt);

  // Null is no substitute for a required string, so a null title is refused although a null path
  // passed above. An optional key with a value of the wrong type refuses the whole command instead
  // of being dropped.
  for (const std::string_view body : {
           R"({"body": "b"})",
           R"({"title": "t"})",
           R"({"title": null, "body": "b"})",
           R"({"title": "t", "body": 5})",
           R"({"title": "t", "body": "b", "path": 7})",
           R"({"title": "t", "body": "b", "path": ["/"]})",
           R"({"title": "t", "body": "b", "notification": true})",
           R"({"title": {"text": "t"}, "body": "b"})",
       }) {
    EXPECT_FALSE(read_command("notify", body)) << body;
  }
}

TEST(CommandTable, OptionalStringsMayBeMissingOrNull) {
  // All three bodies give the same record, so whoever handles attach can't tell a missing
  // apiOrigin from a null one.
  for (const std::string_view body : {"", "{}", R"({"apiOrigin": null})"}) {
    const auto attach = read_command("attach", body);
    ASSERT_TRUE(attach) << body;
    EXPECT_EQ(std::get<commands::Attach>(*attach).api_origin, std::nullopt) << body;
  }
  const auto attach = read_command("attach", R"({"apiOrigin": "https://api.example.com"})");
  ASSERT_TRUE(attach);
  EXPECT_EQ(std::get<commands::Attach>(*attach).api_origin, "https://api.example.com");
  EXPECT_FALSE(read_command("attach", R"({"apiOrigin": 1})"));
  EXPECT_FALSE(read_command("attach", R"({"apiOrigin": {}})"));

  const auto set_server = read_command("set_server", R"({"url": "https://x.test"})");
  ASSERT_TRUE(set_server);
  EXPECT_EQ(std::get<commands::SetServer>(*set_server).url, "https://x.test");
  // A null url is a successful read that holds no address, whereas false is refused and can't
  // stand in for null.
  const auto reset = read_command("set_server", R"({"url": null})");
  ASSERT_TRUE(reset);
  EXPECT_EQ(std::get<commands::SetServer>(*reset).url, std::nullopt);
  EXPECT_FALSE(read_command("set_server", R"({"url": false})"));
}

TEST(CommandTable, EventCommandsNeedTheEventNameAndTheListenersId) {
  const auto listen = read_command("core:event|listen", R"({"event": "kestrow:command"})");
  ASSERT_TRUE(listen);
  EXPECT_EQ(std::get<commands::EventListen>(*listen).event, "kestrow:command");
  EXPECT_FALSE(read_command("core:event|listen", "{}"));
  EXPECT_FALSE(read_command("core:event|listen", R"({"event": 1})"));

  const auto unlisten =
      read_command("core:event|unlisten", R"({"event": "kestrow:command", "id": 7})");
  ASSERT_TRUE(unlisten);
  EXPECT_EQ(std::get<commands::EventUnlisten>(*unlisten).event, "kestrow:command");
  EXPECT_EQ(std::get<commands::EventUnlisten>(*unlisten).id, 7u);
  // The id is required and must be a whole number that isn't negative, so a missing one, -3 and
  // 1.5 are refused.
  EXPECT_FALSE(read_command("core:event|unlisten", R"({"event": "e"})"));
  EXPECT_FALSE(read_command("core:event|unlisten", R"({"event": "e", "id": -3})"));
  EXPECT_FALSE(read_command("core:event|unlisten", R"({"event": "e", "id": 1.5})"));
}

TEST(CommandTable, EachCommandGivesItsOwnRecord) {
  struct Case {
    std::string_view command;
    std::size_t alternative;
  };
  const std::vector<Case> cases = {
      {"check_updates", Command(commands::CheckUpdates{}).index()},
      {"server_settings", Command(commands::ServerSettings{}).index()},
      {"change_server", Command(commands::ChangeServer{}).index()},
      {"core:window|close", Command(commands::WindowClose{}).index()},
      {"core:window|start_dragging", Command(commands::WindowStartDragging{}).index()},
      {"core:window|internal_toggle_maximize", Command(commands::WindowToggleMaximize{}).index()},
      {"attach", Command(commands::Attach{}).index()},
      {"set_server", Command(commands::SetServer{}).index()},
      {"forget_certificate", Command(commands::ForgetCertificate{}).index()},
  };
  for (const Case& c : cases) {
    const auto arguments = read_command(c.command, "");
    ASSERT_TRUE(arguments) << c.command;
    EXPECT_EQ(arguments->index(), c.alternative) << c.command;
  }
  for (const std::string_view unknown : {"", "Attach", "core:window|minimize", "core:event"}) {
    EXPECT_FALSE(read_command(unknown, "{}")) << unknown;
  }
}

}  // namespace
}  // namespace kestrow
