/*
 * Checks where the autostart folder lies: under XDG_CONFIG_HOME when that is absolute, otherwise
 * under the home folder's .config, and nowhere when neither is usable. Both values are passed as
 * arguments, so the tests set no environment variables.
 */
#include "menu/autostart_folder.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrow {
namespace {

TEST(AutostartFolder, FollowsXdgConfigHomeWhenAbsoluteElseTheHomeFolder) {
  struct Case {
    std::optional<std::string> xdg_config_home;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> folder;
  };
  // A leading ~ is not expanded, so "~/.cfg" counts as relative.
  const std::vector<Case> cases = {
      {"/home/ada/.cfg", "/home/ada", "/home/ada/.cfg/autostart"},
      {"/home/ada/.cfg", std::nullopt, "/home/ada/.cfg/autostart"},
      {"/home/ada/.cfg/", "/home/ada", "/home/ada/.cfg/autostart"},
      // Unset, empty or relative: the home folder's .config.
      {std::nullopt, "/home/ada", "/home/ada/.config/autostart"},
      {"", "/home/ada", "/home/ada/.config/autostart"},
      {"cfg", "/home/ada", "/home/ada/.config/autostart"},
      {"./cfg", "/home/ada", "/home/ada/.config/autostart"},
      {"~/.cfg", "/home/ada", "/home/ada/.config/autostart"},
      // Neither: no folder, so Open at Login is unavailable.
      {std::nullopt, std::nullopt, std::nullopt},
      {"relative", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg_config_home.value_or("(unset)"));
    std::optional<std::filesystem::path> folder = autostart_folder(c.xdg_config_home, c.home);
    // Has to end the test on a mismatch, because c.folder is dereferenced below whenever folder
    // holds a value.
    ASSERT_EQ(folder.has_value(), c.folder.has_value());
    if (folder) {
      EXPECT_EQ(folder->lexically_normal(), c.folder->lexically_normal());
    }
  }
}

}  // namespace
}  // namespace kestrow
