#include "app/page_sandbox.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

TEST(ChoosePageSandbox, IsOnWheneverTheRuntimeFolderExists) {
  struct Case {
    PageSandboxFacts facts;
    bool sandboxed;
    const char* diagnostic;
  };
  const Case cases[] = {
      {{"/run/user/1000", true}, true, ""},
      {{std::nullopt, false},
       false,
       "kestrow: XDG_RUNTIME_DIR is not set, so pages run without the sandbox this time\n"},
      {{"", false},
       false,
       "kestrow: XDG_RUNTIME_DIR is not set, so pages run without the sandbox this time\n"},
      {{"/run/user/1000", false},
       false,
       "kestrow: XDG_RUNTIME_DIR (/run/user/1000) is not a folder that exists, so pages run "
       "without the sandbox this time\n"},
      {{"run/user", true},
       false,
       "kestrow: XDG_RUNTIME_DIR (run/user) is not a folder that exists, so pages run without "
       "the sandbox this time\n"},
  };
  for (const Case& c : cases) {
    PageSandboxChoice choice = choose_page_sandbox(c.facts);
    EXPECT_EQ(choice.sandboxed, c.sandboxed) << c.facts.runtime_directory.value_or("(unset)");
    EXPECT_EQ(choice.diagnostic, c.diagnostic) << c.facts.runtime_directory.value_or("(unset)");
  }
}

}  // namespace
}  // namespace kestrow
