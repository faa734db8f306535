#include "web/attach_reply.h"

#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"

namespace kestrow {
namespace {

TEST(AttachReply, NamesVersionHotkeyAndUpdatesInThatOrder) {
  const std::string version(configuration::version);
  EXPECT_EQ(attach_reply(std::string("⌃⌥⌘N"), true).dump(),
            R"({"version":")" + version + R"(","hotkey":"⌃⌥⌘N","updates":true})");
  // Keys the desktop chose instead, as they are.
  EXPECT_EQ(attach_reply(std::string("⌃⌥⇧K"), true).dump(),
            R"({"version":")" + version + R"(","hotkey":"⌃⌥⇧K","updates":true})");
  // A build that cannot install updates says so.
  EXPECT_EQ(attach_reply(std::nullopt, false).dump(),
            R"({"version":")" + version + R"(","hotkey":null,"updates":false})");
}

}  // namespace
}  // namespace kestrow
