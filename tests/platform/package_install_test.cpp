// Unpacking update packages and swapping the application folder, on real
// tar.gz packages made here with libarchive, in a temporary folder.

#include "platform/package_install.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "platform/package_unpack.h"

namespace kestrow::platform {
namespace {

namespace fs = std::filesystem;

// A hard link has a flag of its own because libarchive marks one by its link target, not by a file
// type. The helpers below fill the fields by position, so the order of the members matters.
struct Entry {
  std::string path;
  unsigned type = AE_IFREG;
  std::string content;
  std::string link;  // a link's target
  unsigned mode = 0644;
  bool hard_link = false;
};

Entry folder(std::string path) {
  return {std::move(path), AE_IFDIR, "", "", 0755, false};
}
Entry file(std::string path, std::string content, unsigned mode = 0644) {
  return {std::move(path), AE_IFREG, std::move(content), "", mode, false};
}
Entry symlink(std::string path, std::string target) {
  return {std::move(path), AE_IFLNK, "", std::move(target), 0777, false};
}
// Carries no content, so the entry is written with size zero and only names its target.
Entry hardlink(std::string path, std::string target) {
  return {std::move(path), AE_IFREG, "", std::move(target), 0644, true};
}
Entry device(std::string path) {
  return {std::move(path), AE_IFCHR, "", "", 0666, false};
}

// A tar.gz holding `entries`, as bytes.
std::string make_package(const std::vector<Entry>& entries) {
  // Declared before the writer, so it is destroyed after it. The write callback holds a pointer to
  // this string for as long as the writer exists.
  std::string bytes;
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                 &archive_write_free);
  archive_write_set_format_pax_restricted(writer.get());
  archive_write_add_filter_gzip(writer.get());
  archive_write_open(
      writer.get(), &bytes, nullptr,
      [](archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
        // Returning the full length tells libarchive that the whole block was taken.
        static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
        return static_cast<la_ssize_t>(length);
      },
      nullptr);
  for (const Entry& item : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        &archive_entry_free);
    archive_entry_set_pathname(entry.get(), item.path.c_str());
    archive_entry_set_filetype(entry.get(), item.type);
    archive_entry_set_perm(entry.get(), item.mode);
    if (item.type == AE_IFLNK) archive_entry_set_symlink(entry.get(), item.link.c_str());
    if (item.hard_link) archive_entry_set_hardlink(entry.get(), item.link.c_str());
    if (item.type == AE_IFCHR) archive_entry_set_rdev(entry.get(), makedev(1, 3));
    // The size is part of the tar header, so it has to be set before the header is written, and
    // the data that follows must match it.
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.content.size()));
    archive_write_header(writer.get(), entry.get());
    if (!item.content.empty())
      archive_write_data(writer.get(), item.content.data(), item.content.size());
  }
  // Closing writes the end of the tar and the gzip trailer through the callback. It must come
  // before the return, or the package would be cut short.
  archive_write_close(writer.get());
  return bytes;
}

// The span only points into `text`, so the string must outlive it. The tests keep each package in
// a named variable for that reason.
std::span<const std::byte> bytes_of(const std::string& text) {
  return std::as_bytes(std::span(text));
}

// What a folder holds, as "path" or "path -> target", recursively.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  // The iterator does not go into folders reached by a symbolic link, so a link shows up as one
  // line with its target and nothing from behind it.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink()) name += " -> " + fs::read_symlink(entry.path()).string();
    names.push_back(name);
  }
  // Folder iteration has no set order, so the names are sorted to compare with fixed lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Every test gets a root of its own holding one installed folder. Anything an install leaves
// beside that folder then shows up in listing(root_).
class PackageInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrow-install-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    root_ = pattern;
    folder_ = root_ / "kestrow-desktop";
    fs::create_directories(folder_ / "bin");
    ASSERT_TRUE(replace_file(folder_ / "bin", "kestrow-desktop", "old program"));
    fs::permissions(folder_ / "bin" / "kestrow-desktop", fs::perms(0755));
    // The record names the top-level entries of the folder, one per line. It is what marks the
    // folder as the program's own, and the tests below remove or replace it to see the folder
    // refused.
    ASSERT_TRUE(replace_file(folder_, "kestrow-desktop.contents", "bin\n"));
    // Set outright so that the starting mode doesn't depend on the umask.
    fs::permissions(folder_, fs::perms(0755));
  }
  void TearDown() override { fs::remove_all(root_); }

  // The installed folder, as the update checks it before it downloads.
  CheckedFolder checked() const {
    // A failure is reported here, and the caller then gets an empty CheckedFolder instead of
    // reading a missing value.
    auto own = replaceable_application_folder(folder_ / "bin" / "kestrow-desktop");
    EXPECT_TRUE(own) << own.error().text;
    return own ? *own : CheckedFolder{};
  }

  fs::path root_;
  fs::path folder_;
};

const Entry top = folder("kestrow-desktop-2.0.0/");
const Entry program = file("kestrow-desktop-2.0.0/bin/kestrow-desktop", "new program", 0755);
// Makes the package's own record. Its lines are top-level names inside the folder, such as
// "bin\n", without the versioned folder in front.
Entry record(std::string entries) {
  return file("kestrow-desktop-2.0.0/kestrow-desktop.contents", std::move(entries));
}
// What listing(root_) gives straight after SetUp. Comparing with it shows both that the folder
// kept its entries and that no working folder stayed beside it.
const std::vector<std::string> old_folder = {"kestrow-desktop", "kestrow-desktop/bin",
                                             "kestrow-desktop/bin/kestrow-desktop",
                                             "kestrow-desktop/kestrow-desktop.contents"};

TEST_F(PackageInstall, ReplacesTheFolderWithThePackagesWhole) {
  // The record names bin and share, the top-level entries apart from the record itself. The link
  // stays inside the folder, so it is accepted, unlike the links in the next test.
  const std::string package = make_package(
      {top, program, record("bin\nshare\n"),
       file("kestrow-desktop-2.0.0/share/applications/com.kestrow.desktop.desktop", "entry"),
       symlink("kestrow-desktop-2.0.0/bin/alias", "kestrow-desktop"),
       file("kestrow-desktop-2.0.0/bin/setuid", "x", 04755)});

  auto installed = install_package(checked(), bytes_of(package));

  ASSERT_TRUE(installed) << installed.error().text;
  EXPECT_EQ(read_whole_file(folder_ / "bin" / "kestrow-desktop"), "new program");
  EXPECT_EQ(listing(folder_),
            (std::vector<std::string>{"bin", "bin/alias -> kestrow-desktop", "bin/kestrow-desktop",
                                      "bin/setuid", "kestrow-desktop.contents", "share",
                                      "share/applications",
                                      "share/applications/com.kestrow.desktop.desktop"}));
  EXPECT_EQ(fs::status(folder_ / "bin" / "kestrow-desktop").permissions(), fs::perms(0755));
  // Packed as 04755 and installed as 0755: the setuid bit must not survive unpacking.
  EXPECT_EQ(fs::status(folder_ / "bin" / "setuid").permissions(), fs::perms(0755));
  // The one extra entry in the count below is the application folder itself, which listing(root_)
  // includes and listing(folder_) does not.
  EXPECT_EQ(fs::status(folder_).permissions(), fs::perms(0755));
  // The old folder went, and nothing else is left beside the new one.
  EXPECT_EQ(listing(root_).size(), listing(folder_).size() + 1);
}

TEST_F(PackageInstall, RefusesPackagesWhoseEntriesEscapeAndWritesNothingOutside) {
  // Lies inside the temporary root, so a file that did escape would appear in the listing and not
  // somewhere else on the machine.
  const std::string victim = (root_ / "victim").string();
  struct Case {
    const char* what;
    std::vector<Entry> entries;
  };
  // Entries are packed in the order given. That matters for the link case, where the link has to
  // come before the file that would be written through it.
  const std::vector<Case> cases = {
      {"a climb out", {top, program, file("kestrow-desktop-2.0.0/../victim", "x")}},
      {"an absolute path", {top, program, file(victim, "x")}},
      {"a link out and a file through it",
       {top, program, symlink("kestrow-desktop-2.0.0/out", root_.string()),
        file("kestrow-desktop-2.0.0/out/victim", "x")}},
      {"a relative link out", {top, program, symlink("kestrow-desktop-2.0.0/out", "../..")}},
      {"a hard link to a file outside",
       {top, program, hardlink("kestrow-desktop-2.0.0/passwd", "/etc/passwd")}},
      {"a device file", {top, program, device("kestrow-desktop-2.0.0/null")}},
      {"a second folder", {top, program, file("victim", "x")}},
      {"no program", {top, record("bin\n"), file("kestrow-desktop-2.0.0/bin/other", "x", 0755)}},
      // Installed, it would be a folder no later update could replace.
      {"no record", {top, program}},
      {"a record that leaves out an entry", {top, program, record("share\n")}},
      {"not a package", {}},
  };
  for (const Case& c : cases) {
    // An empty list of entries stands for bytes that are no archive at all.
    std::string package = c.entries.empty() ? std::string("not a tar.gz") : make_package(c.entries);
    // The folder is checked anew for each case, which also shows that it still counts as the
    // program's own after the refusal before.
    auto installed = install_package(checked(), bytes_of(package));
    ASSERT_FALSE(installed) << c.what;
    // The fault is in the package, so the class is `other`. `location` is what the last test
    // expects when the folder itself can't be replaced.
    EXPECT_EQ(installed.error().failure_class, FailureClass::other) << c.what;
    // The folder is as it was, and nothing was made beside it.
    EXPECT_EQ(read_whole_file(folder_ / "bin" / "kestrow-desktop"), "old program") << c.what;
    EXPECT_EQ(listing(root_), old_folder) << c.what;
  }
}

TEST_F(PackageInstall, LeavesAFolderThatTookTheNameAfterTheCheck) {
  const std::string package = make_package({top, program, record("bin\n")});
  // Taken before the swap and used for both installs below, so it describes a folder that no
  // longer has this name.
  const CheckedFolder before = checked();
  // While the update downloads, the program's folder moves away and
  // another, looking just like one of the program's, takes its name; or a
  // link to it does.
  fs::rename(folder_, root_ / "moved");
  // The newcomer has the same path, layout and record, so none of these can be what tells the two
  // folders apart.
  fs::create_directories(folder_ / "bin");
  ASSERT_TRUE(replace_file(folder_ / "bin", "kestrow-desktop", "theirs"));
  ASSERT_TRUE(replace_file(folder_, "kestrow-desktop.contents", "bin\n"));

  auto installed = install_package(before, bytes_of(package));

  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().text,
            folder_.string() + " is no longer the folder that was checked, so it is left as it is");
  EXPECT_EQ(read_whole_file(folder_ / "bin" / "kestrow-desktop"), "theirs");
  EXPECT_EQ(read_whole_file(root_ / "moved" / "bin" / "kestrow-desktop"), "old program");

  fs::remove_all(folder_);
  // This link leads to the very folder that was checked. Following it would find the right folder,
  // so the install has to look at the name itself and refuse a link there.
  fs::create_directory_symlink(root_ / "moved", folder_);
  installed = install_package(before, bytes_of(package));
  ASSERT_FALSE(installed);
  EXPECT_TRUE(fs::is_symlink(folder_));
  // In the count below, the 2 stands for "moved" and the link. The link's target is not listed a
  // second time.
  EXPECT_EQ(read_whole_file(root_ / "moved" / "bin" / "kestrow-desktop"), "old program");
  // Nothing was left beside them.
  EXPECT_EQ(listing(root_).size(), 2 + listing(root_ / "moved").size());
}

TEST_F(PackageInstall, StartUpRemovesWhatAnInterruptedUpdateLeftAndNothingElse) {
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside / "kept");
  // One leftover with something in it and one empty. Both are real folders with the matching name,
  // and these are the ones that must go.
  fs::create_directories(root_ / ".kestrow-desktop.update-Ab12Cd" / "bin");
  fs::create_directories(root_ / ".kestrow-desktop.update-Zz99Yy");
  // The name matches but it is a link, so it must stay, and so must outside/kept, which a removal
  // through the link would delete.
  fs::create_symlink(outside, root_ / ".kestrow-desktop.update-linked");
  fs::create_directories(root_ / ".other.update-Ab12Cd");
  // The prefix matches here too, but this is a plain file, so it stays.
  ASSERT_TRUE(replace_file(root_, ".kestrow-desktop.update-file", "x"));

  remove_update_leftovers(folder_);

  EXPECT_EQ(listing(root_),
            (std::vector<std::string>{
                ".kestrow-desktop.update-file",
                ".kestrow-desktop.update-linked -> " + outside.string(), ".other.update-Ab12Cd",
                "kestrow-desktop", "kestrow-desktop/bin", "kestrow-desktop/bin/kestrow-desktop",
                "kestrow-desktop/kestrow-desktop.contents", "outside", "outside/kept"}));
}

TEST_F(PackageInstall, StartUpLeavesFoldersBesideAFolderNotItsOwn) {
  // The program installed straight into a prefix: its "leftovers" could be
  // anything of anyone's.
  fs::remove(folder_ / "kestrow-desktop.contents");
  // The same name that is removed in the test above. The missing record alone makes the
  // difference.
  fs::create_directories(root_ / ".kestrow-desktop.update-Ab12Cd" / "bin");

  remove_update_leftovers(folder_);

  EXPECT_TRUE(fs::exists(root_ / ".kestrow-desktop.update-Ab12Cd" / "bin"));
}

TEST_F(PackageInstall, ReplacesOnlyAFolderOfItsOwn) {
  auto own = replaceable_application_folder(folder_ / "bin" / "kestrow-desktop");
  ASSERT_TRUE(own) << own.error().text;
  // The folder found is the one above bin, two levels up from the executable.
  EXPECT_EQ(own->path, folder_);

  // A record the program can't trust: a link to a file elsewhere that
  // would name anything.
  const fs::path record_path = folder_ / "kestrow-desktop.contents";
  // The text is the same as in a valid record, so only its being a link can cause the refusal.
  ASSERT_TRUE(replace_file(root_, "elsewhere", "bin\n"));
  fs::remove(record_path);
  fs::create_symlink(root_ / "elsewhere", record_path);
  auto linked = replaceable_application_folder(folder_ / "bin" / "kestrow-desktop");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().failure_class, FailureClass::location);
  // With the link gone there is no record at all, which is the state the next case needs.
  fs::remove(record_path);

  // A shared prefix: other programs live beside it, and nothing names what
  // is whose.
  fs::create_directories(folder_ / "lib");
  fs::create_directories(folder_ / "share");
  // Folders such as bin, lib and share are not enough: without the record the folder is refused,
  // and the message names the missing file.
  auto shared = replaceable_application_folder(folder_ / "bin" / "kestrow-desktop");
  ASSERT_FALSE(shared);
  EXPECT_EQ(shared.error().failure_class, FailureClass::location);
  EXPECT_EQ(shared.error().text,
            folder_.string() +
                " has no kestrow-desktop.contents naming its files, so it is not a folder of the "
                "program's own");

  // Not an installed folder at all (a build folder), or not known.
  for (const std::optional<fs::path>& executable :
       {std::optional<fs::path>(root_ / "kestrow-desktop"), std::optional<fs::path>()}) {
    // The first path has no bin folder above the executable, and the empty optional stands for an
    // executable that could not be found. Both must give an error of the same class.
    auto none = replaceable_application_folder(executable);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().failure_class, FailureClass::location);
  }
}

}  // namespace
}  // namespace kestrow::platform
