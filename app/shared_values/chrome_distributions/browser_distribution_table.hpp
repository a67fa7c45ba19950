#pragma once
// Where each Chrome distribution lives on this desktop, and how its windows and processes are recognised.
// The design names Chrome by its application identifiers ("com.google.Chrome", ...); a Linux desktop
// names an application by its desktop-file id, its WM_CLASS or its executable. This one table maps
// between the two, so registration, window mapping and store-page opening agree on what is Chrome.
//
// `chromeForTesting` is served by Debian's chromium: Chrome for Testing is not packaged for this desktop,
// and chromium reads the same native-messaging manifests from its own configuration folder.
#include <optional>
#include <span>
#include <string_view>

#include "app/shared_values/chrome_distributions/corvane_zurirevi_chrome_distribution.hpp"

namespace wayfern {

struct BrowserDistributionRow {
  CorvaneZurireviChromeDistribution distribution;
  // The application identifier the design gives this distribution.
  std::string_view applicationIdentifier;
  // The browser's configuration folder under $XDG_CONFIG_HOME: its default profile directory, which holds
  // the per-user "NativeMessagingHosts" folder.
  std::string_view configurationFolderName;
  // Desktop-file ids (without ".desktop"), WM_CLASS names and executable names of the browser.
  std::span<const std::string_view> desktopIdentities;
};

class BrowserDistributionTable {
 public:
  static std::span<const BrowserDistributionRow> rows();
  static const BrowserDistributionRow& row(CorvaneZurireviChromeDistribution distribution);

  // The distribution whose desktop identity (desktop-file id, WM_CLASS or executable name, compared
  // exactly) or design identifier `identity` is; nothing for any other application.
  static std::optional<CorvaneZurireviChromeDistribution> distributionOf(std::string_view identity);
  // The design's application identifier for a desktop identity; nothing for an application that is no
  // Chrome distribution.
  static std::optional<std::string_view> applicationIdentifierOf(std::string_view identity);
};

}  // namespace wayfern
