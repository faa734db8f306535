/*
 * Feeds package entries one at a time to a PackageLayout and checks where each is placed or that
 * it is refused. The layout remembers what it has admitted: the top-level folder, links and files
 * seen earlier affect later verdicts, so rows give their entries in package order. admit returns
 * the path below the top folder or an error, and finish, called after the last entry, tells
 * whether the named program arrived. Entries are plain values, so no archive or disk is involved.
 */
#include "update/package_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

constexpr unsigned executable = 0755;

// The path may end in "/" or not; the tests use both forms for folders.
PackageEntry folder(std::string path) {
  return {std::move(path), EntryKind::directory, "", 0755};
}
// The default mode has no execute bit, so a program that should satisfy finish must be given
// executable.
PackageEntry file(std::string path, unsigned mode = 0644) {
  return {std::move(path), EntryKind::regular_file, "", mode};
}
// The target is read from the link's own folder: "tool" in bin/alias means bin/tool.
PackageEntry symlink(std::string path, std::string target) {
  return {std::move(path), EntryKind::symbolic_link, std::move(target), 0777};
}
// Unlike a symbolic link's, this target is a path within the package, top folder included.
PackageEntry hardlink(std::string path, std::string target) {
  return {std::move(path), EntryKind::hard_link, std::move(target), 0644};
}
PackageEntry device(std::string path) {
  return {std::move(path), EntryKind::other, "", 0600};
}

// A package as the release script packs it.
const std::vector<PackageEntry> release_entries = {
    folder("kestrow-desktop-1.0.11-linux-x86_64/"),
    folder("kestrow-desktop-1.0.11-linux-x86_64/bin/"),
    file("kestrow-desktop-1.0.11-linux-x86_64/bin/kestrow-desktop", executable),
    folder("kestrow-desktop-1.0.11-linux-x86_64/share/"),
    folder("kestrow-desktop-1.0.11-linux-x86_64/share/applications/"),
    file("kestrow-desktop-1.0.11-linux-x86_64/share/applications/com.kestrow.desktop.desktop"),
};

// Admits `before`, then gives the verdict on `entry`.
tl::expected<std::string, std::string> admit_after(const std::vector<PackageEntry>& before,
                                                   const PackageEntry& entry) {
  // A new layout for each call keeps one row's entries from affecting another's.
  PackageLayout layout("bin/kestrow-desktop");
  for (const PackageEntry& earlier : before) {
    auto admitted = layout.admit(earlier);
    // The earlier entries have to be admitted, or a refusal of the last one could come from a
    // broken setup rather than from the rule under test.
    EXPECT_TRUE(admitted) << earlier.path << ": " << admitted.error();
  }
  return layout.admit(entry);
}

TEST(PackageLayout, PlacesAReleasesEntriesInsideTheNewFolder) {
  PackageLayout layout("bin/kestrow-desktop");
  std::vector<std::string> placed;
  // value() throws on a refusal, which ends the test at that entry.
  for (const PackageEntry& entry : release_entries) placed.push_back(layout.admit(entry).value());
  // The top folder itself becomes "", and trailing slashes are gone.
  EXPECT_EQ(placed, (std::vector<std::string>{"", "bin", "bin/kestrow-desktop", "share",
                                              "share/applications",
                                              "share/applications/com.kestrow.desktop.desktop"}));
  EXPECT_TRUE(layout.finish());
}

// Entry paths and link targets follow different rules. A ".." in an entry's path is refused even
// where it would stay inside, as in bin/../share/x, while a symbolic link's target is refused only
// if following it leaves the top folder.
TEST(PackageLayout, RefusesEntriesThatWouldLandOutsideTheNewFolder) {
  const std::string top = "kestrow-desktop-1.0.11-linux-x86_64/";
  struct Case {
    const char* what;
    std::vector<PackageEntry> before;
    PackageEntry entry;
  };
  // Count the depth to read the link rows. From share, at depth 1, "a/../../.." goes to 2, then 1,
  // 0 and out. In the rows that go through lib, the link to share is itself admitted, but nothing
  // may be placed beneath it.
  const std::vector<Case> cases = {
      {"an absolute path", {}, file("/etc/profile.d/kestrow.sh")},
      {"an absolute path after the folder", {folder(top)}, file("/tmp/x")},
      {"a climb out at the start", {}, file("../kestrow.sh")},
      {"a climb out from inside", {folder(top)}, file(top + "bin/../../../.bashrc")},
      {"a climb that would stay inside", {folder(top)}, file(top + "bin/../share/x")},
      {"a \".\" component", {folder(top)}, file(top + "bin/./x")},
      {"an empty component", {folder(top)}, file(top + "bin//x")},
      {"a second top-level folder", {folder(top)}, file("elsewhere/x")},
      {"a file beside the folder", {folder(top)}, file("README")},
      {"the folder itself as a file", {}, file("kestrow-desktop")},
      {"the folder itself as a link", {}, symlink("kestrow-desktop", "/")},
      {"a symbolic link to an absolute path", {folder(top)}, symlink(top + "lib", "/usr/lib")},
      {"a symbolic link above the folder", {folder(top)}, symlink(top + "up", "..")},
      {"a symbolic link climbing out from a subfolder",
       {folder(top), folder(top + "bin")},
       symlink(top + "bin/x", "../../x")},
      {"a symbolic link with a climb after a name",
       {folder(top), folder(top + "share")},
       symlink(top + "share/x", "a/../../..")},
      {"an entry through a symbolic link",
       {folder(top), symlink(top + "lib", "share")},
       file(top + "lib/x")},
      {"a folder through a symbolic link",
       {folder(top), symlink(top + "lib", "share")},
       folder(top + "lib/deeper/")},
      {"a hard link to a file outside", {folder(top)}, hardlink(top + "x", "/etc/shadow")},
      {"a hard link climbing out", {folder(top)}, hardlink(top + "x", top + "../x")},
      {"a hard link to a path not in the package", {folder(top)}, hardlink(top + "x", top + "y")},
      {"a hard link to a folder",
       {folder(top), folder(top + "bin")},
       hardlink(top + "x", top + "bin")},
      {"a device file", {folder(top)}, device(top + "null")},
      {"an entry written twice", {folder(top), file(top + "x")}, symlink(top + "x", "share")},
  };
  for (const Case& c : cases) EXPECT_FALSE(admit_after(c.before, c.entry)) << c.what;
}

// From bin, ".." reaches the top folder and no further, so it is kept. A symbolic link's target
// need not be in the package, as share/icon.png is not, whereas a hard link must name a file
// already admitted; a leading "./" there does no harm.
TEST(PackageLayout, KeepsLinksThatStayInside) {
  const std::string top = "kestrow/";
  const std::vector<PackageEntry> before = {folder(top), folder(top + "bin"),
                                            file(top + "bin/tool", executable)};
  struct Case {
    PackageEntry entry;
    std::string placed;
  };
  const std::vector<Case> cases = {
      {symlink(top + "bin/alias", "tool"), "bin/alias"},
      {symlink(top + "bin/up", ".."), "bin/up"},
      {symlink(top + "bin/sibling", "../share/icon.png"), "bin/sibling"},
      {symlink(top + "lib", "bin/"), "lib"},
      {hardlink(top + "bin/copy", top + "bin/tool"), "bin/copy"},
      {hardlink(top + "bin/copy", "./" + top + "bin/tool"), "bin/copy"},
  };
  // The fresh layout behind each row lets bin/copy appear twice without counting as a duplicate.
  for (const Case& c : cases) {
    auto placed = admit_after(before, c.entry);
    EXPECT_EQ(placed.value_or("refused: " + placed.error()), c.placed) << c.entry.path;
  }
}

// The program must be at the exact path given to the constructor and be executable. A
// kestrow-desktop directly in the top folder does not count, and neither does one with mode 0644.
TEST(PackageLayout, NeedsTheExecutableProgramInTheFolder) {
  const std::string top = "kestrow/";
  struct Case {
    const char* what;
    std::vector<PackageEntry> entries;
    bool complete;
  };
  const std::vector<Case> cases = {
      {"an empty package", {}, false},
      {"no program", {folder(top), folder(top + "bin")}, false},
      {"a program that cannot run", {folder(top), file(top + "bin/kestrow-desktop", 0644)}, false},
      {"a program elsewhere", {folder(top), file(top + "kestrow-desktop", executable)}, false},
      {"the program", {folder(top), file(top + "bin/kestrow-desktop", executable)}, true},
  };
  for (const Case& c : cases) {
    PackageLayout layout("bin/kestrow-desktop");
    // Every entry here is acceptable by itself; only finish may find the package incomplete.
    for (const PackageEntry& entry : c.entries) ASSERT_TRUE(layout.admit(entry)) << c.what;
    EXPECT_EQ(bool(layout.finish()), c.complete) << c.what;
  }
}

// The set-user-ID (04000), set-group-ID (02000) and sticky (01000) bits are dropped and the lower
// nine kept: 04755 becomes 0755.
TEST(UnpackedPermissions, KeepReadWriteAndExecuteOnly) {
  EXPECT_EQ(unpacked_permissions(04755), 0755u);
  EXPECT_EQ(unpacked_permissions(02755), 0755u);
  EXPECT_EQ(unpacked_permissions(01777), 0777u);
  EXPECT_EQ(unpacked_permissions(0644), 0644u);
}

}  // namespace
}  // namespace kestrow
