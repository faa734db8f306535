#include <gtest/gtest.h>

#include "web/page_sandbox_rule.h"

namespace kestrow {
namespace {

TEST(PageSandbox, ARuntimeFolderOfItsOwnWhenTheSessionHasNoUsableOne) {
  struct Case {
    PageSandboxFacts facts;
    bool private_folder;
  };
  const Case cases[] = {
      {{"/run/user/1000", true}, false},
      {{std::nullopt, false}, true},
      {{"", false}, true},
      // Not there, not the user's, or not writable.
      {{"/run/user/1000", false}, true},
      // A relative path names no folder the engine's processes agree on.
      {{"run/user", true}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(needs_private_runtime_folder(c.facts), c.private_folder)
        << c.facts.runtime_directory.value_or("(unset)") << " " << c.facts.runtime_directory_usable;
}

}  // namespace
}  // namespace kestrow
