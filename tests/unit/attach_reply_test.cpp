#include "web/attach_reply.h"

#include <gtest/gtest.h>

#include <string>

#include "app/configuration.h"
#include "web/fullscreen_script.h"

namespace kestrow {
namespace {

TEST(AttachReply, NamesVersionHotkeyAndUpdatesInThatOrder) {
  const std::string version(configuration::version);
  EXPECT_EQ(attach_reply(true).dump(),
            R"({"version":")" + version + R"(","hotkey":"⌃⌥⌘N","updates":true})");
  EXPECT_EQ(attach_reply(false).dump(),
            R"({"version":")" + version + R"(","hotkey":null,"updates":true})");
}

TEST(FullscreenAttributeScript, SetsOrRemovesTheAttribute) {
  EXPECT_EQ(fullscreen_attribute_script(true),
            "document.documentElement.toggleAttribute('data-fullscreen', true)");
  EXPECT_EQ(fullscreen_attribute_script(false),
            "document.documentElement.toggleAttribute('data-fullscreen', false)");
}

}  // namespace
}  // namespace kestrow
