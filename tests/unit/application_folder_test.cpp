#include "update/application_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

TEST(ApplicationFolder, IsTheFolderAboveBinOfTheProgram) {
  struct Case {
    std::string executable;
    std::optional<std::string> folder;
  };
  const std::vector<Case> cases = {
      {"/home/ann/.local/opt/kestrow-desktop/bin/kestrow-desktop",
       "/home/ann/.local/opt/kestrow-desktop"},
      {"/opt/kestrow/bin/kestrow-desktop", "/opt/kestrow"},
      // A build folder, a renamed program, and bin/ at the root are not.
      {"/src/kestrow/build/kestrow-desktop", std::nullopt},
      {"/opt/kestrow/bin/kestrow", std::nullopt},
      {"/bin/kestrow-desktop", std::nullopt},
  };
  for (const Case& c : cases) {
    auto folder = application_folder_of(c.executable);
    EXPECT_EQ(folder ? std::optional(folder->string()) : std::nullopt, c.folder) << c.executable;
  }
}

TEST(ApplicationFolder, IsOursOnlyWhenItHoldsWhatAnInstallMakes) {
  using Names = std::vector<std::string>;
  EXPECT_TRUE(is_own_application_folder(Names{"bin", "share"}));
  EXPECT_TRUE(is_own_application_folder(Names{"bin"}));
  // ~/.local or /usr/local: other programs' files live beside ours.
  EXPECT_FALSE(is_own_application_folder(Names{"bin", "share", "lib", "state"}));
  EXPECT_FALSE(is_own_application_folder(Names{"bin", "share", "include", "etc"}));
  EXPECT_FALSE(is_own_application_folder(Names{"bin", "share", ".kestrow-desktop.update-x"}));
}

TEST(UpdateLeftovers, AreTheUpdateFoldersBesideTheApplicationFolder) {
  EXPECT_EQ(update_folder_prefix("kestrow-desktop"), ".kestrow-desktop.update-");
  EXPECT_TRUE(is_update_leftover("kestrow-desktop", ".kestrow-desktop.update-a1B2c3"));
  for (const char* other : {"kestrow-desktop", ".kestrow-desktop.update-", ".kestrow.update-a1B2c3",
                            "kestrow-desktop.update-a1B2c3", ".kestrow-desktop.old-a1B2c3"})
    EXPECT_FALSE(is_update_leftover("kestrow-desktop", other)) << other;
}

}  // namespace
}  // namespace kestrow
