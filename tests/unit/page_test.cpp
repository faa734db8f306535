// The program's side of its pages: the listeners a page registers, the
// scripts the program runs in pages and the bridge's page script.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "web/bridge_script.h"
#include "web/command_table.h"
#include "web/page_listeners.h"
#include "web/page_scripts.h"

namespace kestrow {
namespace {

TEST(PageListeners, ListenUntilTheLastListenerOfTheEventGoes) {
  PageListeners listeners;
  const auto first = listeners.add("kestrow:command");
  const auto second = listeners.add("kestrow:command");
  const auto other = listeners.add("other");
  EXPECT_NE(first, second);
  EXPECT_NE(second, other);

  struct Step {
    const char* what;
    std::string event;
    std::uint32_t id;
    bool still_listens;
  };
  const std::vector<Step> steps = {
      {"an id of another event removes nothing", "kestrow:command", other, true},
      {"an unknown id removes nothing", "kestrow:command", 999, true},
      {"one of two listeners goes", "kestrow:command", first, true},
      {"the same id again changes nothing", "kestrow:command", first, true},
      {"the last one goes", "kestrow:command", second, false},
  };
  for (const Step& step : steps) {
    listeners.remove(step.event, step.id);
    EXPECT_EQ(listeners.listens("kestrow:command"), step.still_listens) << step.what;
  }
  EXPECT_TRUE(listeners.listens("other"));
  EXPECT_FALSE(listeners.listens("kestrow"));
}

TEST(PageListeners, ANewPageStartsWithNoneAndNewIds) {
  PageListeners listeners;
  const auto before = listeners.add("kestrow:command");
  listeners.clear();
  EXPECT_FALSE(listeners.listens("kestrow:command"));
  // An id of the old page never names a listener of the new one.
  const auto after = listeners.add("kestrow:command");
  EXPECT_NE(after, before);
  listeners.remove("kestrow:command", before);
  EXPECT_TRUE(listeners.listens("kestrow:command"));
}

TEST(EventDeliveryScript, CallsTheBridgesDeliveryFunctionWithTheEventAsAString) {
  EXPECT_EQ(event_delivery_script("kestrow:command", R"({"open":"/tasks/7"})"),
            R"(window.__kestrowDesktopDeliver?.("kestrow:command", {"open":"/tasks/7"}))");
  // An event name cannot end the string it is written in.
  EXPECT_EQ(event_delivery_script("a\"); alert(1); (\"", "null"),
            R"(window.__kestrowDesktopDeliver?.("a\"); alert(1); (\"", null))");
}

TEST(FullscreenAttributeScript, SetsOrRemovesTheAttribute) {
  EXPECT_EQ(fullscreen_attribute_script(true),
            "document.documentElement.toggleAttribute('data-fullscreen', true)");
  EXPECT_EQ(fullscreen_attribute_script(false),
            "document.documentElement.toggleAttribute('data-fullscreen', false)");
}

TEST(BridgeScript, NamesTheProgramsOwnEndpointCommandsAndDeliveryFunction) {
  const std::string script = bridge_script();
  EXPECT_EQ(script.find("\"@"), std::string::npos) << "a placeholder is left";
  using namespace commands;
  for (const std::string_view name :
       {EventListen::name, EventUnlisten::name, WindowClose::name, WindowStartDragging::name,
        WindowToggleMaximize::name, configuration::bridge_delivery_function})
    EXPECT_NE(script.find("\"" + std::string(name) + "\""), std::string::npos) << name;
  EXPECT_NE(script.find("\"" + std::string(configuration::bridge_origin) + "/\""),
            std::string::npos);
}

}  // namespace
}  // namespace kestrow
