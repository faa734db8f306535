#include "web/download_allowance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

TEST(DownloadAllowance, OneDownloadWithoutAClickPerPageLoadAndAnyNumberWithOne) {
  struct Case {
    const char* what;
    std::vector<bool> gestures;  // the downloads of one page load, in order
    std::vector<bool> allowed;
  };
  const std::vector<Case> cases = {
      {"one without a click", {false}, {true}},
      {"a second without a click", {false, false}, {true, false}},
      {"every one after the first without a click", {false, false, false}, {true, false, false}},
      {"clicks, however many", {true, true, true}, {true, true, true}},
      {"clicks take nothing of the allowance",
       {true, true, false, false},
       {true, true, true, false}},
      {"a click after the allowance is spent", {false, false, true}, {true, false, true}},
  };
  for (const Case& c : cases) {
    DownloadAllowance allowance;
    std::vector<bool> allowed;
    for (bool gesture : c.gestures) {
      DownloadAdmission admission = admit_download(allowance, gesture);
      allowed.push_back(admission.allowed);
      allowance = admission.after;
    }
    EXPECT_EQ(allowed, c.allowed) << c.what;
  }
}

TEST(DownloadAllowance, APageLoadStartsWithItsOwnAutomaticDownload) {
  DownloadAllowance spent = admit_download({}, false).after;
  EXPECT_FALSE(admit_download(spent, false).allowed);
  // A new page load starts from a fresh allowance.
  EXPECT_TRUE(admit_download(DownloadAllowance{}, false).allowed);
}

TEST(DownloadAllowance, TheRefusalLineNamesTheAddressOnOneLine) {
  const std::string prefix =
      "refused a download the page started without a click, as it already had one in "
      "this page load: ";
  EXPECT_EQ(refused_download_line("https://ads.example/file.exe"),
            prefix + "https://ads.example/file.exe");
  EXPECT_EQ(refused_download_line("data:text/plain,a\nb\rc"), prefix + "data:text/plain,a?b?c");
  const std::string long_address = "data:application/octet-stream;base64," + std::string(500, 'A');
  EXPECT_EQ(refused_download_line(long_address), prefix + long_address.substr(0, 200) + "...");
}

}  // namespace
}  // namespace kestrow
