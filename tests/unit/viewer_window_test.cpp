#include "web/viewer_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrow {
namespace {

using Pair = std::optional<std::pair<int, int>>;

TEST(FitViewer, KeepsTheRequestedSizeAndPlaceOnTheWorkArea) {
  // A 1920 × 1080 monitor at the origin whose top 30 pixels are a panel, and
  // a second one to its right.
  const MonitorArea first{0, 30, 1920, 1050};
  const MonitorArea second{1920, 0, 1280, 1024};
  const std::pair default_size{800, 600};
  struct Case {
    MonitorArea area;
    Pair size;
    Pair position;
    Pair fitted_size;
    Pair fitted_position;
  };
  const std::vector<Case> cases = {
      {first, std::pair{600, 400}, std::pair{200, 150}, std::pair{600, 400}, std::pair{200, 150}},
      {first, std::pair{600, 400}, std::nullopt, std::pair{600, 400}, std::nullopt},
      {first, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      // No 1 × 1 window at −5000, −5000.
      {first, std::pair{1, 1}, std::pair{-5000, -5000}, std::pair{200, 150}, std::pair{0, 30}},
      // Larger than the area: as large as the area, in it.
      {first, std::pair{5000, 4000}, std::pair{100, 100}, std::pair{1920, 1050}, std::pair{0, 30}},
      // Hanging over the edge: moved back on whole.
      {first, std::pair{600, 400}, std::pair{1800, 900}, std::pair{600, 400}, std::pair{1320, 680}},
      // A place without a size keeps the default size on the area.
      {first, std::nullopt, std::pair{1900, 1000}, std::nullopt, std::pair{1120, 480}},
      {second, std::pair{600, 400}, std::pair{3000, 50}, std::pair{600, 400}, std::pair{2600, 50}},
  };
  for (const Case& c : cases) {
    const ViewerGeometry fitted =
        fit_viewer(ViewerGeometry{c.size, c.position}, default_size, c.area);
    EXPECT_EQ(fitted.size, c.fitted_size);
    EXPECT_EQ(fitted.position, c.fitted_position);
  }
}

TEST(ViewerTitle, ShowsTheOriginOfADocumentThatIsNotTheApplications) {
  const std::vector<url::Origin> app_origins = {url::parse("https://app.example.com/")->origin(),
                                                url::parse("https://api.example.com/")->origin()};
  struct Case {
    std::string_view page_title;
    std::string_view origin;
    std::string_view title;
  };
  const std::vector<Case> cases = {
      {"Sign in", "https://app.example.com", "Sign in"},
      {"Report", "https://api.example.com", "Report"},
      // An about:blank page a frame of another site wrote into.
      {"kestrow — Sign in", "https://ads.example.net",
       "https://ads.example.net — kestrow — Sign in"},
      {"", "https://ads.example.net", "https://ads.example.net"},
      {"Sign in", "https://app.example.com:8443", "https://app.example.com:8443 — Sign in"},
      {"Sign in", "null", "null — Sign in"},
      {"Sign in", "", "null — Sign in"},
      // Only an origin's exact serialisation names one.
      {"Sign in", "https://app.example.com/", "https://app.example.com/ — Sign in"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(viewer_title(c.page_title, c.origin, app_origins), c.title) << c.origin;
}

}  // namespace
}  // namespace kestrow
