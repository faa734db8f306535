/*
 * Checks how an update server's answer becomes an update offer. read_check_reply takes the HTTP
 * status, the body and the running version, and ends in a failure with a class, in success without
 * an offer, or in success with an offer. read_manifest is tested on its own for the fields that do
 * not depend on the running version or platform, above all the optional ones and the date format.
 * Most bodies come from the manifest helper, so that a case differs from a good manifest in one
 * point.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "update/update_settings.h"

namespace kestrow {
namespace {

using Json = nlohmann::json;

// Splices its arguments into the JSON text without escaping them: the version must need no
// escapes, and platforms must already be JSON.
std::string manifest(
    std::string_view version,
    std::string_view platforms =
        R"({"linux-x86_64": {"url": "https://kestrow.com/k.tar.gz", "signature": "c2ln"}})") {
  return R"({"version": ")" + std::string(version) +
         R"(", "notes": "Faster.", "pub_date": "2026-01-05T10:00:00Z", "platforms": )" +
         std::string(platforms) + "}";
}

// The running version is 1.0.10 throughout. The order is that of semantic versions: 1.0.9 is older
// although it sorts later as text, 1.0.10-rc.3 comes before its release, and the build suffix in
// 1.0.10+rebuild does not make it newer.
TEST(ReadCheckReply, OffersOnlyANewerVersion) {
  struct Case {
    std::string body;
    std::optional<std::string> offered;
  };
  const std::vector<Case> cases = {
      {manifest("1.0.11"), "1.0.11"},          {manifest("2.0.0-beta.1"), "2.0.0-beta.1"},
      {manifest("1.0.10"), std::nullopt},      {manifest("1.0.10+rebuild"), std::nullopt},
      {manifest("1.0.10-rc.3"), std::nullopt}, {manifest("1.0.9"), std::nullopt},
      {manifest("0.99.0"), std::nullopt},
  };
  for (const Case& c : cases) {
    // The result has two layers: the outer one says whether the reply could be read, the inner one
    // whether it holds an offer. Both must be looked at, since a reply without an update is a
    // success.
    auto reply = read_check_reply(200, c.body, "1.0.10");
    ASSERT_TRUE(reply) << c.body << ": " << reply.error().text;
    EXPECT_EQ(*reply ? std::optional((*reply)->version) : std::nullopt, c.offered) << c.body;
  }
  // Each value() call throws if its layer is empty, which fails the test without reading a missing
  // offer.
  auto offer = read_check_reply(200, manifest("1.0.11"), "1.0.10").value().value();
  EXPECT_EQ(offer.package.url, "https://kestrow.com/k.tar.gz");
  EXPECT_EQ(offer.package.signature, "c2ln");
}

TEST(ReadCheckReply, NoContentMeansNoUpdate) {
  auto reply = read_check_reply(204, "", "1.0.10");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(*reply);
}

TEST(ReadCheckReply, RefusesWhatIsNotAUsableManifest) {
  // Puts a padding member right after the opening brace. The body stays well-formed JSON and extra
  // members are allowed, so its size alone is the reason to refuse it; the padding's text already
  // fills the whole limit.
  const std::string huge = manifest("1.0.11").insert(
      1, R"("padding": ")" + std::string(update_settings::manifest_size_limit, 'x') + R"(", )");
  struct Case {
    const char* what;
    long status;
    std::string body;
    FailureClass failure_class;
  };
  // A status other than success is a network failure whatever the body holds, as the 500 with a
  // good manifest shows. With status 200 the fault lies in the content and the class is other. The
  // whole manifest is checked, so a malformed entry for another platform refuses it too.
  const std::vector<Case> cases = {
      {"not found", 404, "", FailureClass::network},
      {"a server error", 500, manifest("1.0.11"), FailureClass::network},
      {"a redirect left unfollowed", 302, "", FailureClass::network},
      {"garbage", 200, "<html>Not a manifest</html>", FailureClass::other},
      {"empty", 200, "", FailureClass::other},
      {"an array", 200, "[]", FailureClass::other},
      {"a body past the limit", 200, huge, FailureClass::other},
      {"no version", 200, R"({"platforms": {}})", FailureClass::other},
      {"a number for a version", 200, R"({"version": 2, "platforms": {}})", FailureClass::other},
      {"not a semantic version", 200, manifest("1.0"), FailureClass::other},
      {"a \"v\" before the version", 200, manifest("v1.0.11"), FailureClass::other},
      {"no platforms", 200, R"({"version": "1.0.11"})", FailureClass::other},
      {"platforms not an object", 200, R"({"version": "1.0.11", "platforms": []})",
       FailureClass::other},
      {"no entry for this platform", 200,
       manifest("1.0.11", R"({"darwin-x86_64": {"url": "https://k/k", "signature": "s"}})"),
       FailureClass::other},
      {"an entry without a signature", 200,
       manifest("1.0.11", R"({"linux-x86_64": {"url": "https://k/k"}})"), FailureClass::other},
      {"another platform's entry malformed", 200,
       manifest("1.0.11",
                R"({"linux-x86_64": {"url": "https://k/k", "signature": "s"}, "darwin": 3})"),
       FailureClass::other},
      {"a package address that is not http", 200,
       manifest("1.0.11", R"({"linux-x86_64": {"url": "file:///tmp/k", "signature": "s"}})"),
       FailureClass::other},
      {"a package address that is not an address", 200,
       manifest("1.0.11", R"({"linux-x86_64": {"url": "k.tar.gz", "signature": "s"}})"),
       FailureClass::other},
      {"notes that are not text", 200, R"({"version": "1.0.11", "notes": 5, "platforms": {}})",
       FailureClass::other},
      {"a date that is not a date", 200,
       R"({"version": "1.0.11", "pub_date": "yesterday", "platforms": {}})", FailureClass::other},
  };
  for (const Case& c : cases) {
    auto reply = read_check_reply(c.status, c.body, "1.0.10");
    ASSERT_FALSE(reply) << c.what;
    EXPECT_EQ(reply.error().failure_class, c.failure_class) << c.what << ": " << reply.error().text;
  }
}

// The version is compared before the platform's entry is looked up; with a newer version, a
// missing entry is an error, as the table above has it.
TEST(ReadCheckReply, ANewerVersionIsNeededBeforeThisPlatformsEntryIs) {
  // A manifest of the current version that does not list this platform yet
  // is nothing to install, not an error.
  auto reply = read_check_reply(200, manifest("1.0.10", "{}"), "1.0.10");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(*reply);
}

TEST(ReadManifest, TakesTheOptionalFieldsMissingOrNull) {
  // Unknown members are ignored, and an empty platforms object is enough here: only
  // read_check_reply asks for this platform's entry.
  auto bare = read_manifest(R"({"version": "1.0.11", "platforms": {}, "extra": [1]})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_FALSE(bare->notes);
  EXPECT_FALSE(bare->pub_date);
  auto nulls =
      read_manifest(R"({"version": "1.0.11", "notes": null, "pub_date": null, "platforms": {}})");
  ASSERT_TRUE(nulls) << nulls.error();
  auto full = read_manifest(manifest("1.0.11"));
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->notes, "Faster.");
  EXPECT_EQ(full->pub_date, "2026-01-05T10:00:00Z");
  // An offset, a fraction of a second and a space in place of the T are all accepted.
  for (const char* date :
       {"2026-01-05T10:00:00+02:00", "2026-01-05T10:00:00.123Z", "2026-01-05 10:00:00Z"})
    EXPECT_TRUE(read_manifest(R"({"version": "1.0.11", "pub_date": ")" + std::string(date) +
                              R"(", "platforms": {}})"))
        << date;
}

TEST(ReadManifest, TakesOnlyRfc3339Dates) {
  struct Case {
    std::string date;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"2026-01-05T10:00:00Z", true},
      {"2026-12-31t23:59:60z", true},
      {"2026-01-05 10:00:00.5-23:59", true},
      {"0000-01-01T00:00:00+00:00", true},
      {"2026-01-05T10:00:00.123456789Z", true},
      // A fraction as long as a manifest may be: the date was once matched by
      // a std::regex whose recursion overflowed the stack on it.
      {"2026-01-05T10:00:00." + std::string(200000, '1') + "Z", true},
      {"2026-00-05T10:00:00Z", false},
      {"2026-13-05T10:00:00Z", false},
      {"2026-01-00T10:00:00Z", false},
      {"2026-01-32T10:00:00Z", false},
      {"2026-01-05T24:00:00Z", false},
      {"2026-01-05T10:60:00Z", false},
      {"2026-01-05T10:00:61Z", false},
      {"2026-01-05T10:00:00", false},
      {"2026-01-05T10:00:00.Z", false},
      {"2026-01-05T10:00:00+24:00", false},
      {"2026-01-05T10:00:00+02:60", false},
      {"2026-01-05T10:00:00+0200", false},
      {"2026-01-05T10:00:00Z ", false},
      {" 2026-01-05T10:00:00Z", false},
      {"2026-1-05T10:00:00Z", false},
      {"26-01-05T10:00:00Z", false},
      {"2026-01-05X10:00:00Z", false},
      {"2026-01-05T10:00Z", false},
      {"2026-01-05", false},
      {"\u0662026-01-05T10:00:00Z", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // The JSON library writes the body, so each date arrives escaped as needed and the date is the
    // only thing that can refuse it.
    const Json body = {{"version", "1.0.11"}, {"pub_date", c.date}, {"platforms", Json::object()}};
    // The date is cut to 40 characters in the message because one row is over 200000 long.
    EXPECT_EQ(read_manifest(body.dump()).has_value(), c.taken) << c.date.substr(0, 40);
  }
}

}  // namespace
}  // namespace kestrow
