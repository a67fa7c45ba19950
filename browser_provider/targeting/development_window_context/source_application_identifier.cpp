#include "browser_provider/targeting/development_window_context/source_application_identifier.hpp"

#include <algorithm>
#include <array>

#include "platform/browser_installation/chrome_distribution.hpp"

namespace browser_provider {
namespace {

struct ChromeDesktopIdentities {
  std::string_view applicationIdentifier;
  std::array<std::string_view, 4> identities;
};

// Google's packages install "google-chrome.desktop", set WM_CLASS "google-chrome" and run
// "google-chrome-stable"; Debian's chromium installs "chromium.desktop" and sets WM_CLASS "chromium".
constexpr std::array<ChromeDesktopIdentities, 2> kChromeIdentities{{
    {platform::kGoogleChromeBundleIdentifier,
     {"google-chrome", "Google-chrome", "google-chrome-stable", "Google-chrome-stable"}},
    {platform::kChromeForTestingBundleIdentifier, {"chromium", "Chromium", "", ""}},
}};

}  // namespace

std::string sourceApplicationIdentifier(std::string_view desktopIdentity) {
  for (const auto& row : kChromeIdentities) {
    if (!desktopIdentity.empty() && std::ranges::find(row.identities, desktopIdentity) != row.identities.end()) {
      return std::string(row.applicationIdentifier);
    }
  }
  return std::string(desktopIdentity);
}

}  // namespace browser_provider
