#include "server/server_choice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "server/settings_file.h"

namespace kestrow {
namespace {

constexpr std::string_view default_server = "https://app.kestrow.com";

class SaveServer : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("kestrow-server-choice-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(SaveServer, SavesTheBareFormAndKeepsTheZoom) {
  struct Case {
    std::optional<std::string> typed;
    std::optional<std::string> saved;
  };
  const std::vector<Case> cases = {
      {"https://Kestrow.Example.COM/", "https://kestrow.example.com"},
      {"  kestrow.example.com:8443  ", "https://kestrow.example.com:8443"},
      {"http://localhost:3000", "http://localhost:3000"},
      // Every way of choosing the default saves no server.
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\u3000\t", std::nullopt},
      {"https://app.kestrow.com", std::nullopt},
      {"https://app.kestrow.com/", std::nullopt},
      {"APP.kestrow.com", std::nullopt},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_stored(folder_, Stored{"https://before.example", 1.25}));
    ASSERT_TRUE(save_server(folder_, c.typed, default_server)) << c.typed.value_or("(null)");
    EXPECT_EQ(read_stored(folder_), (Stored{c.saved, 1.25})) << c.typed.value_or("(null)");
  }
}

TEST_F(SaveServer, AnAddressThatBreaksARuleChangesNothing) {
  ASSERT_TRUE(write_stored(folder_, Stored{"https://before.example", std::nullopt}));
  const std::string before = serialize_stored(read_stored(folder_));
  struct Case {
    std::string typed;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"http://192.168.1.10", "Use https:// (plain http:// only works for localhost)."},
      {"https://kestrow.example.com/tasks",
       "Enter the server's address without a path, like "
       "https://kestrow.example.com."},
      {"/", "Enter the server's address."},
  };
  for (const Case& c : cases) {
    auto saved = save_server(folder_, c.typed, default_server);
    ASSERT_FALSE(saved) << c.typed;
    EXPECT_EQ(saved.error(), c.message) << c.typed;
    EXPECT_EQ(serialize_stored(read_stored(folder_)), before) << c.typed;
  }
}

TEST_F(SaveServer, AFolderThatCannotBeMadeSaysSo) {
  // A file stands where the data folder's parent should be.
  std::filesystem::create_directories(folder_);
  { std::ofstream(folder_ / "file") << "x"; }
  auto saved =
      save_server(folder_ / "file" / "data", "https://kestrow.example.com", default_server);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Couldn't save the server: Not a directory");
}

TEST(ServerSettingsJson, NamesUrlDefaultAndOverriddenInThatOrder) {
  EXPECT_EQ(
      server_settings_json({"https://a.example", "https://app.kestrow.com", true}).dump(),
      R"({"url":"https://a.example","defaultUrl":"https://app.kestrow.com","overridden":true})");
}

}  // namespace
}  // namespace kestrow
