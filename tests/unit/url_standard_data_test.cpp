// The URL parser against the URL Standard's own test data
// (tests/unit/data/url, from web-platform-tests): every case of
// urltestdata.json and toascii.json runs. A case that fails only because
// ICU 72 carries older Unicode data than the test data expects is listed in
// kIcuVersionExceptions with its reason; it still runs, and the test fails
// if it starts to pass, so the table cannot go stale.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "url/url.h"

namespace kestrow::url {
namespace {

using nlohmann::json;

struct KnownException {
  std::string_view file;
  std::string_view input;
  std::string_view reason;
};

// Cases whose expectation needs the IDNA mapping of Unicode 15.1 or later;
// ICU 72 (Debian 12) implements UTS #46 for Unicode 15.0.
constexpr KnownException kIcuVersionExceptions[] = {
    {"toascii.json", "look\u180Eout.net",
     "U+180E is default-ignorable: ignored since Unicode 15.1, disallowed in 15.0"},
    {"toascii.json", "look\u206Bout.net",
     "U+206B is default-ignorable: ignored since Unicode 15.1, disallowed in 15.0"},
    {"toascii.json", "\u04C0.com", "U+04C0 maps to U+04CF since Unicode 15.1, disallowed in 15.0"},
    {"toascii.json", "\U0002F868.com",
     "U+2F868 maps to U+36FC since Unicode 15.1, disallowed in 15.0"},
    {"toascii.json", "\u2183.com", "U+2183 maps to U+2184 since Unicode 15.1, disallowed in 15.0"},
    {"toascii.json", "\u1E9E.com", "U+1E9E maps to \u00DF since Unicode 15.1, to \"ss\" in 15.0"},
    {"toascii.json", "\u1E9E.foo.com",
     "U+1E9E maps to \u00DF since Unicode 15.1, to \"ss\" in 15.0"},
};

std::optional<std::string_view> known_exception(std::string_view file, std::string_view input) {
  for (const KnownException& exception : kIcuVersionExceptions) {
    if (exception.file == file && exception.input == input) {
      return exception.reason;
    }
  }
  return std::nullopt;
}

json load(const std::string& name) {
  std::ifstream stream(std::string(KESTROW_URL_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(stream) << "cannot open " << name;
  return json::parse(stream, nullptr, /*allow_exceptions=*/false);
}

std::map<std::string, std::string> components(const Url& url) {
  return {
      {"href", url.href()},         {"origin", url.origin().serialize()},
      {"protocol", url.protocol()}, {"username", url.username},
      {"password", url.password},   {"host", url.host_and_port()},
      {"hostname", url.hostname()}, {"port", url.port_text()},
      {"pathname", url.pathname()}, {"search", url.search()},
      {"hash", url.hash()},
  };
}

// What differs between the parse of a case and its expectation; empty when
// they agree.
std::string mismatch(const json& expected, const std::optional<Url>& actual) {
  const bool expect_failure = expected.value("failure", false);
  if (expect_failure) return actual ? "parsed as " + actual->href() + ", expected failure" : "";
  if (!actual) return "failed, expected " + expected.at("href").get<std::string>();
  std::ostringstream out;
  for (const auto& [name, value] : components(*actual)) {
    // Test data leaves "origin" out where it is the implementation's choice
    // (file URLs).
    if (!expected.contains(name)) continue;
    const std::string want = expected.at(name).get<std::string>();
    if (value != want) out << name << " is \"" << value << "\", expected \"" << want << "\"; ";
  }
  return out.str();
}

// Serialising and parsing again must give the same URL.
std::string reparse_mismatch(const Url& url) {
  const std::optional<Url> again = parse(url.href());
  if (!again) return "href " + url.href() + " does not parse again";
  if (components(*again) != components(url))
    return "href " + url.href() + " parses to " + again->href();
  return "";
}

struct Tally {
  int ran = 0;
  int passed = 0;
  int known = 0;
};

// Checks one outcome against the exception table and counts it.
void record(Tally& tally, std::string_view file, const std::string& label, const std::string& input,
            const std::string& problem) {
  ++tally.ran;
  const std::optional<std::string_view> reason = known_exception(file, input);
  if (problem.empty()) {
    ++tally.passed;
    EXPECT_FALSE(reason) << label << ": listed as a known exception but passes now; remove it";
    return;
  }
  if (reason) {
    ++tally.known;
    std::cout << "[ url data ] known exception " << label << ": " << *reason << "\n";
    return;
  }
  ADD_FAILURE() << label << ": " << problem;
}

void report(std::string_view what, const Tally& tally) {
  std::cout << "[ url data ] " << what << ": " << tally.ran << " ran, " << tally.passed
            << " passed, " << tally.known << " known ICU-version exceptions\n";
}

TEST(UrlStandardData, EveryUrlTestDataCaseParsesAsExpected) {
  const json cases = load("urltestdata.json");
  ASSERT_TRUE(cases.is_array());
  Tally tally;
  for (const json& test : cases) {
    if (!test.is_object()) continue;  // comments
    const std::string input = test.at("input").get<std::string>();
    std::optional<Url> base;
    if (!test.at("base").is_null()) {
      base = parse(test.at("base").get<std::string>());
      ASSERT_TRUE(base) << "base of <" << input << "> does not parse";
    }
    const std::optional<Url> url = parse(input, base ? &*base : nullptr);
    std::string problem = mismatch(test, url);
    if (problem.empty() && url) problem = reparse_mismatch(*url);
    const std::string label = "<" + input + "> against <" + test.at("base").dump() + ">";
    record(tally, "urltestdata.json", label, input, problem);
  }
  report("urltestdata.json", tally);
  EXPECT_GT(tally.ran, 800);
}

// A browser's <a href> always has a base: cases without one run again against
// about:blank, whose opaque path leaves them as they were, except those the
// data marks as resolving against any base (fragments).
TEST(UrlStandardData, BaselessCasesGiveTheSameAgainstAboutBlank) {
  const json cases = load("urltestdata.json");
  ASSERT_TRUE(cases.is_array());
  const std::optional<Url> about_blank = parse("about:blank");
  ASSERT_TRUE(about_blank);
  Tally tally;
  for (const json& test : cases) {
    if (!test.is_object() || !test.at("base").is_null()) continue;
    if (test.value("relativeTo", "") == "any-base") continue;
    const std::string input = test.at("input").get<std::string>();
    const std::string problem = mismatch(test, parse(input, &*about_blank));
    record(tally, "urltestdata.json", "<" + input + "> against <about:blank>", input, problem);
  }
  report("urltestdata.json against about:blank", tally);
  EXPECT_GT(tally.ran, 400);
}

TEST(UrlStandardData, EveryToAsciiCaseGivesTheExpectedHost) {
  const json cases = load("toascii.json");
  ASSERT_TRUE(cases.is_array());
  Tally tally;
  for (const json& test : cases) {
    if (!test.is_object()) continue;
    const std::string input = test.at("input").get<std::string>();
    const std::optional<Url> url = parse("https://" + input + "/x");
    std::string problem;
    if (test.at("output").is_null()) {
      if (url) problem = "parsed to host " + url->hostname() + ", expected failure";
    } else {
      const std::string output = test.at("output").get<std::string>();
      if (!url) {
        problem = "failed, expected " + output;
      } else if (url->host_and_port() != output || url->hostname() != output ||
                 url->pathname() != "/x" || url->href() != "https://" + output + "/x") {
        problem = "gave " + url->href() + ", expected host " + output;
      }
    }
    record(tally, "toascii.json", "<" + input + ">", input, problem);
  }
  report("toascii.json", tally);
  EXPECT_GT(tally.ran, 80);
}

}  // namespace
}  // namespace kestrow::url
