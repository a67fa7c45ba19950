#include "app/shared_values/chrome_distributions/browser_distribution_table.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Distribution = CorvaneZurireviChromeDistribution;

TEST(BrowserDistributionTable, DesktopIdentitiesMapToTheDesignsIdentifiers) {
  struct Case {
    std::string_view identity;
    std::optional<Distribution> distribution;
    std::optional<std::string_view> identifier;
  };
  const Case cases[] = {
      {"google-chrome", Distribution::stable, "com.google.Chrome"},
      {"Google-chrome", Distribution::stable, "com.google.Chrome"},
      {"google-chrome-stable", Distribution::stable, "com.google.Chrome"},
      {"com.google.Chrome", Distribution::stable, "com.google.Chrome"},
      {"chromium", Distribution::chromeForTesting, "com.google.chrome.for.testing"},
      {"Chromium", Distribution::chromeForTesting, "com.google.chrome.for.testing"},
      {"com.google.chrome.for.testing", Distribution::chromeForTesting, "com.google.chrome.for.testing"},
      // Near misses are other applications.
      {"chromium-browser.desktop", std::nullopt, std::nullopt},
      {"CHROMIUM", std::nullopt, std::nullopt},
      {"google-chrome-beta", std::nullopt, std::nullopt},
      {"firefox-esr", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identity);
    EXPECT_EQ(BrowserDistributionTable::distributionOf(c.identity), c.distribution);
    EXPECT_EQ(BrowserDistributionTable::applicationIdentifierOf(c.identity), c.identifier);
  }
}

TEST(BrowserDistributionTable, EveryDistributionHasOneRowInTheDistributionsOrder) {
  ASSERT_EQ(BrowserDistributionTable::rows().size(), kCorvaneZurireviChromeDistributions.size());
  for (std::size_t index = 0; index < kCorvaneZurireviChromeDistributions.size(); ++index) {
    const auto distribution = kCorvaneZurireviChromeDistributions[index];
    EXPECT_EQ(BrowserDistributionTable::rows()[index].distribution, distribution);
    EXPECT_EQ(BrowserDistributionTable::row(distribution).distribution, distribution);
  }
  EXPECT_EQ(BrowserDistributionTable::row(Distribution::stable).configurationFolderName, "google-chrome");
  EXPECT_EQ(BrowserDistributionTable::row(Distribution::chromeForTesting).configurationFolderName, "chromium");
}

TEST(CorvaneZurireviChromeDistribution, CodesAsItsRawStringAndRefusesOthers) {
  for (const auto& [distribution, text] : {std::pair{Distribution::stable, "\"google-chrome-stable\""},
                                           std::pair{Distribution::chromeForTesting, "\"chrome-for-testing\""}}) {
    EXPECT_EQ(foundation::writeJson(toJSON(distribution)).value(), text);
    EXPECT_EQ(foundation::decodeJSON<Distribution>(foundation::readJson(text).value()).value(), distribution);
  }
  for (const char* text : {"\"stable\"", "\"chromeForTesting\"", "\"Google-Chrome-Stable\"", "1", "null"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(foundation::decodeJSON<Distribution>(foundation::readJson(text).value()));
  }
}

}  // namespace
}  // namespace wayfern
