/*
 * Pins down which folder an update may replace and when it is refused. The first test derives the
 * folder from the executable's path, the second compares a folder's entries with its record, and
 * the third recognises update folders by their names. Paths and entries are given as text, and the
 * tests create no files.
 */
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
  // The program must be named kestrow-desktop, its parent must be bin, and bin must lie in a
  // folder other than the root.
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

// The match runs both ways: an entry the record doesn't name refuses the folder, and so does a
// name without an entry. The record's own file is the exception, present among the entries but not
// to be listed.
TEST(ApplicationFolder, IsOursOnlyWhenItsRecordNamesExactlyWhatItHolds) {
  using Names = std::vector<std::string>;
  const std::string record = "# kestrow desktop's folder\nbin\nshare\n";
  struct Case {
    const char* what;
    Names entries;
    std::optional<std::string> record;
    std::optional<std::string> refusal;  // nothing: the folder is ours
  };
  // Order doesn't count and blank lines are skipped, so "bin\n\nshare" matches share and bin. A
  // record listing itself is refused for its form, although both names are present. An empty
  // record is a valid list of nothing, so there the refusal concerns the surplus bin.
  const std::vector<Case> cases = {
      {"an install's folder", {"bin", "share", "kestrow-desktop.contents"}, record, std::nullopt},
      {"a record without its comment or last line feed", {"share", "bin", "kestrow-desktop.contents"},
       "bin\n\nshare", std::nullopt},
      // ~/.local after cmake --install: bin and share only, other programs'
      // files in them, and no record.
      {"~/.local", {"bin", "share"}, std::nullopt,
       "has no kestrow-desktop.contents naming its files, so it is not a folder of the program's own"},
      {"/usr/local", {"bin", "share", "lib", "include", "etc"}, std::nullopt,
       "has no kestrow-desktop.contents naming its files, so it is not a folder of the program's own"},
      {"a record and an entry besides", {"bin", "share", "lib", "kestrow-desktop.contents"}, record,
       "holds \"lib\", which its kestrow-desktop.contents doesn't name, so it is not replaced"},
      {"a record naming what is missing", {"bin", "kestrow-desktop.contents"}, record,
       "lacks \"share\", which its kestrow-desktop.contents names"},
      {"a record that climbs out", {"bin", "kestrow-desktop.contents"}, "bin\n../.local\n",
       "has a kestrow-desktop.contents that is not a list of entries"},
      {"a record naming an entry twice", {"bin", "kestrow-desktop.contents"}, "bin\nbin\n",
       "has a kestrow-desktop.contents that is not a list of entries"},
      {"a record naming itself", {"bin", "kestrow-desktop.contents"}, "bin\nkestrow-desktop.contents\n",
       "has a kestrow-desktop.contents that is not a list of entries"},
      {"a record of nothing in a folder of something", {"bin", "kestrow-desktop.contents"}, "",
       "holds \"bin\", which its kestrow-desktop.contents doesn't name, so it is not replaced"},
  };
  for (const Case& c : cases) {
    const auto verdict = check_own_application_folder(c.entries, c.record);
    // A verdict with a value means the folder is ours, so success becomes no refusal and failure
    // its exact message.
    EXPECT_EQ(verdict ? std::nullopt : std::optional(verdict.error()), c.refusal) << c.what;
  }
}

TEST(UpdateLeftovers, AreTheUpdateFoldersBesideTheApplicationFolder) {
  EXPECT_EQ(update_folder_prefix("kestrow-desktop"), ".kestrow-desktop.update-");
  EXPECT_TRUE(is_update_leftover("kestrow-desktop", ".kestrow-desktop.update-a1B2c3"));
  // The bare prefix with nothing after it is no leftover, and the leading dot and the whole folder
  // name must match.
  for (const char* other : {"kestrow-desktop", ".kestrow-desktop.update-", ".kestrow.update-a1B2c3",
                            "kestrow-desktop.update-a1B2c3", ".kestrow-desktop.old-a1B2c3"})
    EXPECT_FALSE(is_update_leftover("kestrow-desktop", other)) << other;
}

}  // namespace
}  // namespace kestrow
