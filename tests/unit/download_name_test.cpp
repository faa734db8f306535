/*
 * Checks how a suggested name becomes a path in the Downloads folder, and how the unfinished files
 * beside it are named, recognised and recorded. The fixture gives choose_download_path a real
 * temporary folder and a real existence check, so a name is taken when the disk holds it or when
 * the pending downloads do. The table tests empty that folder before each case, since all the
 * cases of a test share it. The tests without the fixture work on names and paths as text and
 * create no files.
 */
#include "web/download_name.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "url/utf8.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

// Tells whether the folder holds an entry of this name, whatever its kind. symlink_status looks at
// a link itself, so a link to nothing counts as an entry. With the error_code overload a failed
// look-up does not throw and reads as no entry.
bool entry_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// A Downloads folder of its own for each test, with the entries a case asks for.
class DownloadNameTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in the buffer it is given, so the folder's real name is known only
  // after the call, and folder_ is set from the pattern then. A failed ASSERT leaves folder_ empty
  // and the test body does not run.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrow-downloads-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The temporary stream closes at the end of the statement, so the file is on disk when this
  // returns. A failure to open it is not reported, so the name must be one the file system takes.
  void put_file(const std::string& name) { std::ofstream(folder_ / name) << "the user's own file"; }
  void put_entries(const std::vector<std::string>& names) {
    for (const auto& name : names) put_file(name);
  }
  // Removes what is in the folder but keeps the folder, so folder_ stays good for the next case.
  void empty_folder() {
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove_all(entry.path());
  }

  // Without pending downloads only the entries on disk can make a name taken.
  fs::path choose(std::string_view suggested, const PendingDownloads& pending = {}) const {
    return choose_download_path(suggested, folder_, pending, entry_exists);
  }

  fs::path folder_;
};

// Counts pieces, not bytes: 80 euro signs are 240 bytes.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The existing entries are created first; the expected value is the bare name, without the folder.
struct NameCase {
  std::vector<std::string> existing;
  std::string suggested;
  std::string expected;
};

TEST_F(DownloadNameTest, NamesDownloadsAsTheirSuggestionsWithoutNamingAnExistingEntry) {
  const std::string euro = "\u20AC";  // three bytes
  // The long names show a limit of 240 bytes: 236 and ".pdf" make 240, while 78 euro signs and
  // ".pdf" make 238, as a 79th would make 241. An extension of 199 letters is too long to keep
  // whole, so that name is simply cut at 240. A copy number is added after the cut and may pass
  // the limit: 236 + 4 + 4 is 244. A number in the suggestion is dropped only when the plain name
  // is taken, so "report (1).pdf" alone in the folder leads to "report (1) (1).pdf".
  const NameCase cases[] = {
      {{}, "report.pdf", "report.pdf"},
      {{"report.pdf"}, "report.pdf", "report (1).pdf"},
      {{"report.pdf", "report (1).pdf"}, "report.pdf", "report (2).pdf"},
      {{"report.pdf", "report (2).pdf"}, "report.pdf", "report (1).pdf"},
      {{"notes"}, "notes", "notes (1)"},
      // A copy number counts again from the plain name when that is taken.
      {{"report.pdf"}, "report (1).pdf", "report (1).pdf"},
      {{"report.pdf", "report (1).pdf"}, "report (1).pdf", "report (2).pdf"},
      {{"report.pdf", "report (1).pdf", "report (2).pdf"}, "report (7).pdf", "report (3).pdf"},
      {{}, "report (1).pdf", "report (1).pdf"},
      {{"report (1).pdf"}, "report (1).pdf", "report (1) (1).pdf"},
      {{"a (1)"}, "a (1) (2)", "a (1) (1)"},
      {{"report.pdf"}, "report (x).pdf", "report (x).pdf"},
      {{"report.pdf"}, "report ().pdf", "report ().pdf"},
      {{"report.pdf"}, "report(1).pdf", "report(1).pdf"},
      // Numbering splits at the last dot; the copy number is looked for
      // before the first.
      {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar (1).gz"},
      {{"archive.tar.gz"}, "archive (3).tar.gz", "archive.tar (1).gz"},
      {{"archive.tar.gz"}, "archive.tar (1).gz", "archive.tar (1).gz"},
      // Cleaning.
      {{}, "b:c\\d.txt", "b_c_d.txt"},
      {{}, "  ..hidden.txt ", "hidden.txt"},
      {{}, " . .hidden.txt", "hidden.txt"},
      {{}, ". ..", "download"},
      {{}, ". .", "download"},
      {{}, "\u00A0report.pdf\u3000", "report.pdf"},
      {{}, "...", "download"},
      {{}, "  ...  ", "download"},
      {{"download"}, "", "download (1)"},
      {{}, "\xFF\xFE.txt", "\xEF\xBF\xBD\xEF\xBF\xBD.txt"},
      // Bad names a server may send.
      {{}, "/", "_"},
      {{}, "..", "download"},
      {{}, "../../.bashrc", "_.._.bashrc"},
      {{}, "/etc/passwd", "_etc_passwd"},
      {{}, std::string("a\0b.txt", 7), "a_b.txt"},
      {{}, "line\nbreak\t\r.txt", "line_break__.txt"},
      {{}, "del\x7F-c1\u0085.txt", "del_-c1_.txt"},
      {{}, "invoice\u202Efdp.exe", "invoice_fdp.exe"},
      {{}, "\u2066x\u200F.txt\u2069", "_x_.txt_"},
      // Shortening keeps a short extension and never splits a character.
      {{}, repeated("x", 296) + ".pdf", repeated("x", 236) + ".pdf"},
      {{}, repeated("x", 3996) + ".txt", repeated("x", 236) + ".txt"},
      {{},
       repeated("a", 100) + "." + repeated("b", 199),
       repeated("a", 100) + "." + repeated("b", 139)},
      {{}, repeated(euro, 100) + ".pdf", repeated(euro, 78) + ".pdf"},
      {{}, repeated(euro, 100), repeated(euro, 80)},
      {{repeated("x", 236) + ".pdf"}, repeated("x", 300) + ".pdf", repeated("x", 236) + " (1).pdf"},
  };
  for (const NameCase& c : cases) {
    empty_folder();
    put_entries(c.existing);
    EXPECT_EQ(choose(c.suggested), folder_ / c.expected)
        << "suggested " << c.suggested << " with " << c.existing.size() << " entries";
  }
}

TEST_F(DownloadNameTest, CountsEveryKindOfEntryAsTaken) {
  fs::create_directory(folder_ / "report.pdf");
  // The target does not exist, so a check that followed the link would call the name free.
  fs::create_symlink(folder_ / "nowhere", folder_ / "link.txt");
  EXPECT_EQ(choose("report.pdf"), folder_ / "report (1).pdf");
  EXPECT_EQ(choose("link.txt"), folder_ / "link (1).txt");
}

TEST_F(DownloadNameTest, EveryNameIsOnePlainEntryOfTheFolder) {
  // The explicit lengths keep the zero bytes, at which a plain literal would end. The last two
  // names hold overlong forms of "/", which are not valid UTF-8 and must not turn into a
  // separator.
  const std::string bad_names[] = {
      "/",
      "..",
      ".",
      "",
      "../..",
      "/..",
      "../x/../..",
      std::string("\0", 1),
      std::string("..\0/..", 5),
      "\x01\x02\x1F",
      "\u202E",
      " \u202E ",
      repeated("\U0001F600", 1000),
      repeated("/", 4000),
      repeated(".", 4000),
      repeated("a", 3990) + "." + repeated("b", 10),
      ". ..",
      " . .x",
      "\xC0\xAF",
      "\xE0\x80\xAF..",
  };
  for (const std::string& suggested : bad_names) {
    // The first round checks the chosen name in an empty folder. The second puts a file under that
    // name and asks again.
    for (bool name_taken : {false, true}) {
      empty_folder();
      fs::path path = choose(suggested);
      std::string name = path.filename().string();
      EXPECT_EQ(path.parent_path(), folder_) << suggested;
      EXPECT_NE(name, ".");
      EXPECT_NE(name, "..");
      EXPECT_FALSE(name.empty());
      EXPECT_EQ(name.find('/'), std::string::npos);
      EXPECT_EQ(name.find('\0'), std::string::npos);
      EXPECT_NE(name.front(), '.');
      // Only valid UTF-8 comes back unchanged from decoding and encoding.
      EXPECT_EQ(url::utf8_encode(url::utf8_decode(name)), name) << "not valid UTF-8";
      if (!name_taken) {
        EXPECT_LE(name.size(), download_name_limit) << suggested;
        continue;
      }
      // The second choice is not held to download_name_limit, because its copy number comes on top
      // of the shortened name.
      put_file(name);
      fs::path next = choose(suggested);
      EXPECT_NE(next, path);
      EXPECT_EQ(next.parent_path(), folder_);
      EXPECT_FALSE(entry_exists(next));
    }
  }
}

TEST_F(DownloadNameTest, PathsHandedToDownloadsInProgressAreTaken) {
  PendingDownloads pending;
  const std::string address = "https://app.example.com/export/report.pdf";
  fs::path first = choose("report.pdf", pending);
  pending.emplace(address, first);
  // The same address again, before the first file exists.
  fs::path second = choose("report.pdf", pending);
  // Both paths are kept under one address, so the container must allow equal keys.
  pending.emplace(address, second);
  // The plain name and number 1 are both pending, so the count goes on to 2.
  fs::path third = choose("report (1).pdf", pending);
  EXPECT_EQ(first, folder_ / "report.pdf");
  EXPECT_EQ(second, folder_ / "report (1).pdf");
  EXPECT_EQ(third, folder_ / "report (2).pdf");

  // The first download is in place and no longer in progress.
  put_file("report.pdf");
  // lower_bound finds the first entry of the address, which is the path added first. The second
  // stays pending, so "report.pdf" is taken on disk and number 1 by the download still running.
  pending.erase(pending.lower_bound(address));
  EXPECT_EQ(choose("report.pdf", pending), folder_ / "report (2).pdf");
}

TEST(PartialDownloadName, IsAHiddenNameBesideTheFinalOneWithinTheFileSystemsLimit) {
  EXPECT_EQ(partial_download_name("report (1).pdf", "k3x9q2"), ".report (1).pdf.k3x9q2.part");

  // 249 bytes; 231 are left for it, which would end inside a character.
  const std::string longest = "a" + repeated("\u20AC", 80) + " (12345)";
  // The leading dot takes 1 byte, ".k3x9q2.part" 12 and ".wkdownload" 11, and 255 less those 24 is
  // 231. The "a" and 76 euro signs make 229; a 77th would make 232, so the cut comes before it and
  // the copy number is lost with the rest.
  std::string partial = partial_download_name(longest, "k3x9q2");
  EXPECT_EQ(partial, ".a" + repeated("\u20AC", 76) + ".k3x9q2.part");
  // The engine writes to the partial name with ".wkdownload" added.
  EXPECT_LE(partial.size() + std::string_view(".wkdownload").size(), 255u);
}

TEST(PartialDownloadName, OnlyThePartialFilesOfTheProgramAndTheEngineAreKnownAsSuch) {
  struct Case {
    std::string name;
    bool partial;
  };
  const std::string made = partial_download_name("report.pdf", "0a1b2c3d");
  // A partial name is a dot, a name that is not empty, a dot, eight lowercase hexadecimal digits
  // and ".part", with the engine's suffix at most once. Seven digits, capitals or a "g" make it
  // somebody else's file.
  const std::vector<Case> cases = {
      {made, true},
      {made + ".wkdownload", true},
      {partial_download_name("a" + repeated("\u20AC", 80), "ffffffff"), true},
      {".x.00000000.part", true},
      // The user's own files, hidden or not, that look alike.
      {"report.pdf", false},
      {"report.pdf.0a1b2c3d.part", false},
      {".report.pdf.part", false},
      {".report.pdf.0a1b2c3.part", false},
      {".report.pdf.0A1B2C3D.part", false},
      {".report.pdf.0a1b2c3g.part", false},
      {".report.pdf-0a1b2c3d.part", false},
      {"..0a1b2c3d.part", false},
      {".report.pdf.0a1b2c3d.part.wkdownload.wkdownload", false},
      {".report.pdf.wkdownload", false},
      {".wkdownload", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_partial_download_name(c.name), c.partial) << c.name;
}

TEST(UnfinishedDownloadsRecord, NamesOnlyThePartialFilesItWasWrittenWith) {
  const std::set<std::filesystem::path> partials = {"/home/u/Downloads/.report.pdf.0a1b2c3d.part",
                                                    "/home/u/Downloads/.a\nb.txt.ffffffff.part"};
  const std::string record = unfinished_downloads_record(partials);
  const std::vector<std::filesystem::path> read = recorded_unfinished_downloads(record);
  // Compared as sets, so the order in which the record is read back does not matter. The line
  // break in the second name must survive the trip.
  EXPECT_EQ(std::set<std::filesystem::path>(read.begin(), read.end()), partials);
  EXPECT_TRUE(recorded_unfinished_downloads(unfinished_downloads_record({})).empty());

  // What a record never names, or names but could not be the program's.
  using namespace std::string_literals;
  // Entries end with a zero byte, and the s suffix keeps those bytes in the literals. The relative
  // path, the ordinary file and the engine's own file are passed over, and the last entry has no
  // end mark, so it counts as cut short.
  const std::string odd = "relative/.x.0a1b2c3d.part\0"s + "/home/u/Downloads/notes.txt\0"s +
                          "/home/u/Downloads/.x.0a1b2c3d.part.wkdownload\0"s +
                          "/home/u/Downloads/.x.0a1b2c3d.part\0"s +
                          "/home/u/Downloads/.cut.0a1b2c3d.part"s;
  EXPECT_EQ(recorded_unfinished_downloads(odd),
            std::vector<std::filesystem::path>{"/home/u/Downloads/.x.0a1b2c3d.part"});
  EXPECT_EQ(engine_working_file("/d/.x.0a1b2c3d.part"),
            std::filesystem::path("/d/.x.0a1b2c3d.part.wkdownload"));
}

}  // namespace
}  // namespace kestrow
