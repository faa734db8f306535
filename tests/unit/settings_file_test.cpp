#include "server/settings_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "window/zoom_ladder.h"

namespace kestrow {

void PrintTo(const Stored& stored, std::ostream* out) {
  *out << "{url: " << (stored.url ? "\"" + *stored.url + "\"" : "absent") << ", zoom: ";
  if (stored.zoom) {
    *out << *stored.zoom;
  } else {
    *out << "absent";
  }
  *out << "}";
}

namespace {

namespace fs = std::filesystem;
using namespace std::literals;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// A fresh folder for one test, removed with everything in it afterwards.
class SettingsFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "settings-file-test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }

  static void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good());
  }

  static std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }

  static std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }

  static unsigned mode_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mode & 07777U;
  }

  fs::path root;
};

TEST(SerializeStored, WritesExactBytes) {
  // Plain views in the table: GCC 12 warns falsely about destroying arrays of
  // optional strings.
  struct Case {
    const char* name;
    std::optional<std::string_view> url;
    std::optional<double> zoom;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"nothing saved", std::nullopt, std::nullopt, "{\n  \"url\": null\n}"},
      {"url only", "https://example-host.test", std::nullopt,
       "{\n  \"url\": \"https://example-host.test\"\n}"},
      {"url and zoom", "http://localhost:3000", 1.25,
       "{\n  \"url\": \"http://localhost:3000\",\n  \"zoom\": 1.25\n}"},
      {"zoom only", std::nullopt, 0.67, "{\n  \"url\": null,\n  \"zoom\": 0.67\n}"},
      {"quotes and backslashes escaped", "a\"b\\c/d", std::nullopt,
       "{\n  \"url\": \"a\\\"b\\\\c/d\"\n}"},
      {"non-ASCII kept as UTF-8",
       "https://b\xC3\xBC"
       "cher.example/\xE2\x80\x9C",
       std::nullopt,
       "{\n  \"url\": \"https://b\xC3\xBC"
       "cher.example/\xE2\x80\x9C\"\n}"},
      {"control characters escaped", "\n\t\r\b\f\x01\x1F\x7F", std::nullopt,
       "{\n  \"url\": \"\\n\\t\\r\\b\\f\\u0001\\u001f\x7F\"\n}"},
      {"NUL escaped", "a\0b"sv, std::nullopt, "{\n  \"url\": \"a\\u0000b\"\n}"},
      {"invalid UTF-8 replaced", "a\xFF", std::nullopt, "{\n  \"url\": \"a\xEF\xBF\xBD\"\n}"},
      {"whole number keeps .0", std::nullopt, 2.0, "{\n  \"url\": null,\n  \"zoom\": 2.0\n}"},
      {"one", std::nullopt, 1.0, "{\n  \"url\": null,\n  \"zoom\": 1.0\n}"},
      {"large whole number", std::nullopt, 100000.0,
       "{\n  \"url\": null,\n  \"zoom\": 100000.0\n}"},
      {"shortest round trip", std::nullopt, 0.1 + 0.2,
       "{\n  \"url\": null,\n  \"zoom\": 0.30000000000000004\n}"},
      {"near a level", std::nullopt, 1.25 + 1e-10,
       "{\n  \"url\": null,\n  \"zoom\": 1.2500000001\n}"},
      {"negative zero", std::nullopt, -0.0, "{\n  \"url\": null,\n  \"zoom\": -0.0\n}"},
      {"huge", std::nullopt, 1e300, "{\n  \"url\": null,\n  \"zoom\": 1e+300\n}"},
      {"tiny", std::nullopt, 1e-7, "{\n  \"url\": null,\n  \"zoom\": 1e-07\n}"},
      {"not a number", "u", nan, "{\n  \"url\": \"u\",\n  \"zoom\": null\n}"},
      {"infinity", std::nullopt, infinity, "{\n  \"url\": null,\n  \"zoom\": null\n}"},
      {"minus infinity", std::nullopt, -infinity, "{\n  \"url\": null,\n  \"zoom\": null\n}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stored stored;
    if (c.url) stored.url = std::string(*c.url);
    stored.zoom = c.zoom;
    EXPECT_EQ(serialize_stored(stored), c.bytes);
  }
}

TEST(SerializeStored, WritesEveryZoomLevelAsWritten) {
  const std::vector<std::string> texts = {"0.5",  "0.67", "0.75", "0.8", "0.9", "1.0", "1.1",
                                          "1.25", "1.5",  "1.75", "2.0", "2.5", "3.0"};
  ASSERT_EQ(texts.size(), zoom_levels.size());
  for (std::size_t i = 0; i < zoom_levels.size(); ++i) {
    EXPECT_EQ(serialize_stored({std::nullopt, zoom_levels[i]}),
              "{\n  \"url\": null,\n  \"zoom\": " + texts[i] + "\n}");
  }
}

TEST(ParseStored, ReadsStrictly) {
  struct Case {
    const char* name;
    std::string bytes;
    Stored expected;
  };
  const Stored empty;
  const Case cases[] = {
      // Usable files.
      {"as written",
       "{\n  \"url\": \"https://example-host.test\",\n  \"zoom\": 1.25\n}",
       {"https://example-host.test", 1.25}},
      {"compact", "{\"url\":\"a\",\"zoom\":0.67}", {"a", 0.67}},
      {"keys in either order", "{\"zoom\": 2.5, \"url\": \"a\"}", {"a", 2.5}},
      {"integer zoom", "{\"zoom\": 2}", {std::nullopt, 2.0}},
      {"negative integer zoom", "{\"zoom\": -1}", {std::nullopt, -1.0}},
      {"exponent zoom", "{\"zoom\": 125e-2}", {std::nullopt, 1.25}},
      {"zoom 1.0 written by hand", "{\"url\": null, \"zoom\": 1.0}", {std::nullopt, 1.0}},
      {"empty object", "{}", empty},
      {"nulls count as absent", "{\"url\": null, \"zoom\": null}", empty},
      {"extra key ignored", "{\"url\": \"a\", \"theme\": \"dark\"}", {"a", std::nullopt}},
      {"extra key with any value",
       "{\"theme\": {\"a\": [1, {\"b\": null}, true, \"x\"]}, \"zoom\": 1.5}",
       {std::nullopt, 1.5}},
      {"members of inner objects are not the settings",
       "{\"url\": \"a\", \"theme\": {\"url\": \"b\", \"zoom\": 3}}",
       {"a", std::nullopt}},
      {"same key in different objects",
       "{\"theme\": {\"k\": 1}, \"other\": {\"k\": 2}, \"url\": \"a\"}",
       {"a", std::nullopt}},
      {"keys are case-sensitive",
       "{\"URL\": \"a\", \"Zoom\": 2, \"url\": \"b\"}",
       {"b", std::nullopt}},
      {"white space around tokens",
       " \t\r\n{ \"url\" :\n\"a\" , \"zoom\"\t: 0.5 }\n\n \t\r",
       {"a", 0.5}},
      {"escapes decoded",
       "{\"url\": \"caf\\u00e9 \\\"q\\\" \\/ \\ud83d\\ude00\"}",
       {"caf\xC3\xA9 \"q\" / \xF0\x9F\x98\x80", std::nullopt}},
      {"non-ASCII text",
       "{\"url\": \"https://b\xC3\xBC"
       "cher.example\"}",
       {"https://b\xC3\xBC"
        "cher.example",
        std::nullopt}},

      // Unusable files: each would give a value if it were read field by field.
      {"repeated url", "{\"url\": \"a\", \"url\": \"b\"}", empty},
      {"repeated zoom, first null", "{\"url\": \"a\", \"zoom\": null, \"zoom\": 1.5}", empty},
      {"repeated unknown key", "{\"theme\": 1, \"theme\": 2, \"url\": \"a\"}", empty},
      {"repeated key in an inner object", "{\"url\": \"a\", \"theme\": {\"x\": 1, \"x\": 2}}",
       empty},
      {"url a number", "{\"url\": 5, \"zoom\": 1.5}", empty},
      {"url a boolean", "{\"url\": true, \"zoom\": 1.5}", empty},
      {"url an array", "{\"url\": [\"a\"], \"zoom\": 1.5}", empty},
      {"url an object", "{\"url\": {}, \"zoom\": 1.5}", empty},
      {"zoom a string", "{\"url\": \"a\", \"zoom\": \"1.25\"}", empty},
      {"zoom a boolean", "{\"url\": \"a\", \"zoom\": false}", empty},
      {"zoom an array", "{\"url\": \"a\", \"zoom\": [1.25]}", empty},
      {"zoom out of range", "{\"url\": \"a\", \"zoom\": 1e400}", empty},
      {"top level an array", "[\"a\", 1.25]", empty},
      {"top level a string", "\"a\"", empty},
      {"top level null", "null", empty},
      {"text after the brace", "{\"url\": \"a\"} x", empty},
      {"second object after the brace", "{\"url\": \"a\"}{}", empty},
      {"comma after the brace", "{\"url\": \"a\"},", empty},
      {"NUL after the brace", std::string("{\"url\": \"a\"}\0", 13), empty},
      {"NUL and text after the brace", std::string("{\"url\": \"a\"}\0x", 14), empty},
      {"trailing comma", "{\"url\": \"a\",}", empty},
      {"missing comma", "{\"url\": \"a\" \"zoom\": 1.5}", empty},
      {"single quotes", "{'url': 'a'}", empty},
      {"comment", "{\"url\": \"a\" /* server */}", empty},
      {"unterminated", "{\"url\": \"a\"", empty},
      {"raw line feed in a string", "{\"url\": \"a\nb\"}", empty},
      {"lone surrogate escape", "{\"url\": \"a\\ud800\"}", empty},
      {"invalid UTF-8 in url", "{\"url\": \"a\xFF\"}", empty},
      {"invalid UTF-8 in an ignored member", "{\"url\": \"a\", \"theme\": \"\xC3\x28\"}", empty},
      {"overlong UTF-8", "{\"url\": \"a\", \"theme\": \"\xC0\xAF\"}", empty},
      {"UTF-8 encoded surrogate", "{\"url\": \"a\", \"theme\": \"\xED\xA0\x80\"}", empty},
      {"invalid UTF-8 after the brace", "{\"url\": \"a\"}\xFF", empty},
      {"byte order mark", "\xEF\xBB\xBF{\"url\": \"a\"}", empty},
      {"empty file", "", empty},
      {"white space only", " \n", empty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_stored(c.bytes), c.expected);
  }
}

TEST(ParseStored, ReadsBackWhatWasWritten) {
  const std::vector<Stored> records = {
      {},
      {"https://example-host.test", std::nullopt},
      {"a\"b\\c\n\x01 caf\xC3\xA9", 1.25},
      {std::nullopt, 0.1 + 0.2},
      {std::nullopt, 1e300},
      {std::nullopt, -0.0},
      {std::nullopt, 5e-324},
  };
  for (const auto& record : records) {
    SCOPED_TRACE(serialize_stored(record));
    EXPECT_EQ(parse_stored(serialize_stored(record)), record);
  }
  for (const double level : zoom_levels) {
    const Stored record{"https://example-host.test:8443", level};
    EXPECT_EQ(parse_stored(serialize_stored(record)), record);
  }
}

TEST(InitialZoom, TakesOnlyZoomLevels) {
  struct Case {
    std::optional<double> saved;
    double expected;
  };
  const Case cases[] = {
      {std::nullopt, 1.0},
      {1.0, 1.0},
      {1.25, 1.25},
      {0.5, 0.5},
      {3.0, 3.0},
      {0.67, 0.67},
      {1.3, 1.0},
      // Within the tolerance the saved value itself is used, not the level.
      {1.25 + 1e-10, 1.25 + 1e-10},
      {0.5 - 1e-10, 0.5 - 1e-10},
      {1.25 + 2e-9, 1.0},
      {0.67 - 2e-9, 1.0},
      {0.0, 1.0},
      {-1.25, 1.0},
      {3.5, 1.0},
      {nan, 1.0},
      {infinity, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved ? std::to_string(*c.saved) : "absent");
    EXPECT_EQ(initial_zoom(Stored{"a", c.saved}), c.expected);
  }
}

TEST_F(SettingsFolder, ReadsNothingFromMissingOrUnreadableFiles) {
  EXPECT_EQ(read_stored(root / "missing"), Stored{});
  EXPECT_FALSE(fs::exists(root / "missing"));
  EXPECT_EQ(read_stored(root), Stored{});

  fs::create_directory(root / "server.json");
  EXPECT_EQ(read_stored(root), Stored{});
}

TEST_F(SettingsFolder, ReadsFileAndItsZoom) {
  write_file(root / "server.json", "{\"url\": \"https://example-host.test\", \"zoom\": 1.25}");
  EXPECT_EQ(read_stored(root), (Stored{"https://example-host.test", 1.25}));
  EXPECT_EQ(initial_zoom(root), 1.25);

  write_file(root / "server.json", "{\"url\": \"https://example-host.test\", \"zoom\": 1.3}");
  EXPECT_EQ(initial_zoom(root), 1.0);

  write_file(root / "server.json", "{\"zoom\": 1.25, \"zoom\": 1.25}");
  EXPECT_EQ(initial_zoom(root), 1.0);

  EXPECT_EQ(initial_zoom(root / "missing"), 1.0);
}

TEST_F(SettingsFolder, WritesFileThatReadsBack) {
  const fs::path data_dir = root / "share" / "com.kestrow.desktop";
  const Stored first{"https://example-host.test", 1.25};
  ASSERT_TRUE(write_stored(data_dir, first));
  EXPECT_EQ(file_bytes(data_dir / "server.json"), serialize_stored(first));
  EXPECT_EQ(read_stored(data_dir), first);

  // A save replaces the whole file: keys the program does not know are gone.
  write_file(data_dir / "server.json",
             "{\"url\": \"https://example-host.test\", \"theme\": \"dark\"}");
  const Stored second{read_stored(data_dir).url, 2.0};
  ASSERT_TRUE(write_stored(data_dir, second));
  EXPECT_EQ(file_bytes(data_dir / "server.json"),
            "{\n  \"url\": \"https://example-host.test\",\n  \"zoom\": 2.0\n}");

  ASSERT_TRUE(write_stored(data_dir, Stored{}));
  EXPECT_EQ(read_stored(data_dir), Stored{});
  EXPECT_EQ(names_in(data_dir), std::set<std::string>{"server.json"});
}

TEST_F(SettingsFolder, CreatesFolderAndFileWithUsualPermissions) {
  struct Case {
    mode_t mask;
    unsigned folder_mode;
    unsigned file_mode;
  };
  const Case cases[] = {{022, 0755, 0644}, {0, 0777, 0666}, {077, 0700, 0600}, {027, 0750, 0640}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    const fs::path parent = root / ("case" + std::to_string(n++));
    const fs::path data_dir = parent / "data";
    const mode_t previous = ::umask(c.mask);
    const auto written = write_stored(data_dir, Stored{"a", std::nullopt});
    ::umask(previous);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(mode_of(parent), c.folder_mode);
    EXPECT_EQ(mode_of(data_dir), c.folder_mode);
    EXPECT_EQ(mode_of(data_dir / "server.json"), c.file_mode);
  }
}

TEST_F(SettingsFolder, ReportsTheSystemsErrorWhenFolderCannotBeMade) {
  write_file(root / "file", "not a folder");
  const auto written = write_stored(root / "file" / "data", Stored{"a", std::nullopt});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Not a directory");
  EXPECT_EQ(file_bytes(root / "file"), "not a folder");
}

// A write that fails part-way (here: the process may not write more than a
// few bytes into any file, as with a full disk) leaves the saved file as it
// was and no stray file behind.
TEST_F(SettingsFolder, FailedWriteLeavesOldFileIntact) {
  const std::string old_bytes = serialize_stored({"https://example-host.test", 1.5});
  write_file(root / "server.json", old_bytes);
  const Stored longer{"https://example-host.test/" + std::string(4000, 'x'), 2.0};

  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Without this the kernel ends the process at the limit; ignored, the
    // write fails with EFBIG instead.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    const auto written = write_stored(root, longer);
    ::_exit(written ? 1 : written.error() == "File too large" ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 0: failed with the system's message; 1: claimed success; 2: another message.
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_EQ(file_bytes(root / "server.json"), old_bytes);
  EXPECT_EQ(names_in(root), std::set<std::string>{"server.json"});
  EXPECT_EQ(read_stored(root), (Stored{"https://example-host.test", 1.5}));
}

}  // namespace
}  // namespace kestrow
