/*
 * Covers both ends of a notification's data. notification_extras packs a path and an id into
 * string pairs, and decide_notification_tap takes an action name and such pairs and says whether
 * to bring the main window forward and which JSON payload to send. Both ends check the path, so
 * pairs that did not come from notification_extras still yield no payload for a bad one.
 */
#include "web/notification_tap.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrow {
namespace {

// An empty id is kept as "", while an absent one leaves its key out. When the path is dropped, the
// id goes with it and the result is empty.
TEST(NotificationExtras, CarryThePathOnlyWhenItIsAnAppPathAndTheIdOnlyWithIt) {
  EXPECT_EQ(notification_extras("/tasks/7", "n-1"),
            (NotificationExtras{{"path", "/tasks/7"}, {"notification", "n-1"}}));
  EXPECT_EQ(notification_extras("/tasks/7", std::nullopt),
            (NotificationExtras{{"path", "/tasks/7"}}));
  EXPECT_EQ(notification_extras("/", ""),
            (NotificationExtras{{"path", "/"}, {"notification", ""}}));
  for (const std::optional<std::string>& path :
       {std::optional<std::string>(), std::optional<std::string>("//evil.test/x"),
        std::optional<std::string>("https://host/page"), std::optional<std::string>("/a\\b"),
        std::optional<std::string>("")}) {
    EXPECT_EQ(notification_extras(path, "n-1"), NotificationExtras{}) << path.value_or("(none)");
  }
}

TEST(NotificationTap, ATapBringsTheMainWindowForwardAndOpensAnAppPath) {
  const NotificationTap tap = decide_notification_tap(
      "tap", NotificationExtras{{"path", "/tasks/7"}, {"notification", "n-1"}});
  EXPECT_TRUE(tap.bring_main_forward);
  // ASSERT stops the test here, since the next line dereferences the payload.
  ASSERT_TRUE(tap.command_payload);
  EXPECT_EQ(*tap.command_payload, R"({"open":"/tasks/7","notification":"n-1"})");

  // The id's key stays in the payload with a JSON null when the extras have none.
  const NotificationTap without_id =
      decide_notification_tap("tap", NotificationExtras{{"path", "/tasks/7"}});
  ASSERT_TRUE(without_id.command_payload);
  EXPECT_EQ(*without_id.command_payload, R"({"open":"/tasks/7","notification":null})");
}

TEST(NotificationTap, ATapWithoutAnAppPathOnlyBringsTheMainWindowForward) {
  for (const std::optional<NotificationExtras>& extras : {
           std::optional<NotificationExtras>(),
           std::optional<NotificationExtras>(NotificationExtras{}),
           std::optional<NotificationExtras>(NotificationExtras{{"notification", "n-1"}}),
           std::optional<NotificationExtras>(NotificationExtras{{"path", "https://host/page"}}),
           std::optional<NotificationExtras>(
               NotificationExtras{{"path", "//x"}, {"notification", "n"}}),
           std::optional<NotificationExtras>(NotificationExtras{{"path", ""}}),
       }) {
    const NotificationTap tap = decide_notification_tap("tap", extras);
    EXPECT_TRUE(tap.bring_main_forward);
    // The message dereferences the payload only when the check fails, which is just when there is
    // one.
    EXPECT_FALSE(tap.command_payload) << *tap.command_payload;
  }
}

TEST(NotificationTap, OtherActionsDoNothing) {
  const NotificationExtras extras{{"path", "/tasks/7"}, {"notification", "n-1"}};
  // The extras are valid, so only the action can cause the refusal; case and a trailing space
  // count.
  for (const std::string_view action : {"", "dismiss", "Tap", "tap ", "open"}) {
    const NotificationTap tap = decide_notification_tap(action, extras);
    EXPECT_FALSE(tap.bring_main_forward) << action;
    EXPECT_FALSE(tap.command_payload) << action;
  }
}

}  // namespace
}  // namespace kestrow
