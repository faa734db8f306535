#include "web/attach_reply.h"

#include <gtest/gtest.h>

#include <string>

#include "app/configuration.h"
#include "app/version.h"

namespace kestrow {
namespace {

TEST(AttachReply, NamesVersionHotkeyAndUpdatesInThatOrder) {
  const std::string version(configuration::version);
  EXPECT_EQ(attach_reply(true).dump(),
            R"({"version":")" + version + R"(","hotkey":"⌃⌥⌘N","updates":true})");
  EXPECT_EQ(attach_reply(false).dump(),
            R"({"version":")" + version + R"(","hotkey":null,"updates":true})");
}

}  // namespace
}  // namespace kestrow
