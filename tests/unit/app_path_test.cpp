/*
 * Checks which strings count as a path on the server: one leading slash with no second one
 * straight after it, no backslash, and a bounded length.
 */
#include "web/app_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

TEST(IsAppPath, AcceptsOnlyPathsOnTheServer) {
  struct Case {
    std::string text;
    bool app_path;
  };
  // The two long rows straddle the limit: 2048 bytes with the slash pass, 2049 don't.
  const std::vector<Case> cases = {
      {"/", true},
      {"/tasks/7", true},
      {"/tasks/7?tab=comments#c3", true},
      {"/a//b", true},
      {"/" + std::string(2047, 'a'), true},
      {"/" + std::string(2048, 'a'), false},
      {"", false},
      {"tasks/7", false},
      {"//x", false},
      {"//evil.test/tasks", false},
      {"/\\evil.test", false},
      {"\\", false},
      {"/tasks\\7", false},
      {"https://host/page", false},
      {" /tasks", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_app_path(c.text), c.app_path)
        << c.text.substr(0, 40) << " (" << c.text.size() << " bytes)";
  }
}

}  // namespace
}  // namespace kestrow
