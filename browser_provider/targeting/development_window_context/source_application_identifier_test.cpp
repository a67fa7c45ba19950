#include "browser_provider/targeting/development_window_context/source_application_identifier.hpp"

#include <gtest/gtest.h>

namespace browser_provider {
namespace {

TEST(DevelopmentSourceApplicationIdentifier, ChromesDesktopIdentitiesAreItsApplicationIdentifiers) {
  const struct {
    std::string_view identity;
    std::string_view source;
  } cases[] = {
      {"google-chrome", "com.google.Chrome"},
      {"Google-chrome-stable", "com.google.Chrome"},
      {"chromium", "com.google.chrome.for.testing"},
      {"Chromium", "com.google.chrome.for.testing"},
      {"org.xfce.mousepad", "org.xfce.mousepad"},
      {"chromium-browser", "chromium-browser"},
      {"com.google.Chrome", "com.google.Chrome"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sourceApplicationIdentifier(c.identity), c.source) << c.identity;
}

}  // namespace
}  // namespace browser_provider
