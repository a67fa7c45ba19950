#include "app/shared_values/chrome_distributions/browser_distribution_table.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace wayfern {
namespace {

// Google's packages install "google-chrome.desktop", set WM_CLASS "google-chrome" / "Google-chrome" and
// run "google-chrome-stable"; Debian's chromium installs "chromium.desktop", sets "chromium" / "Chromium"
// and runs "chromium".
constexpr std::array<std::string_view, 4> kStableIdentities = {"google-chrome", "Google-chrome",
                                                               "google-chrome-stable", "Google-chrome-stable"};
constexpr std::array<std::string_view, 2> kChromiumIdentities = {"chromium", "Chromium"};

constexpr std::array<BrowserDistributionRow, 2> kRows = {{
    {CorvaneZurireviChromeDistribution::stable, "com.google.Chrome", "google-chrome", kStableIdentities},
    {CorvaneZurireviChromeDistribution::chromeForTesting, "com.google.chrome.for.testing", "chromium",
     kChromiumIdentities},
}};

const BrowserDistributionRow* rowOf(std::string_view identity) {
  for (const auto& row : kRows) {
    if (row.applicationIdentifier == identity) return &row;
    if (std::ranges::find(row.desktopIdentities, identity) != row.desktopIdentities.end()) return &row;
  }
  return nullptr;
}

}  // namespace

std::span<const BrowserDistributionRow> BrowserDistributionTable::rows() { return kRows; }

const BrowserDistributionRow& BrowserDistributionTable::row(CorvaneZurireviChromeDistribution distribution) {
  for (const auto& row : kRows) {
    if (row.distribution == distribution) return row;
  }
  std::abort();  // every case has its row
}

std::optional<CorvaneZurireviChromeDistribution> BrowserDistributionTable::distributionOf(std::string_view identity) {
  if (const auto* row = rowOf(identity)) return row->distribution;
  return std::nullopt;
}

std::optional<std::string_view> BrowserDistributionTable::applicationIdentifierOf(std::string_view identity) {
  if (const auto* row = rowOf(identity)) return row->applicationIdentifier;
  return std::nullopt;
}

}  // namespace wayfern
