#include "platform/browser_installation/chrome_distribution.hpp"

#include <algorithm>
#include <cstdlib>

namespace platform {

const ChromeDistribution& googleChromeDistribution() {
  static const ChromeDistribution row{std::string(kGoogleChromeBundleIdentifier),
                                      {"/opt/google/chrome/chrome"},
                                      "google-chrome-stable",
                                      "google-chrome",
                                      "Google Chrome"};
  return row;
}

const ChromeDistribution& chromeForTestingDistribution() {
  static const ChromeDistribution row{std::string(kChromeForTestingBundleIdentifier),
                                      {"/usr/lib/chromium/chromium", "/opt/google/chrome-for-testing/chrome"},
                                      "chromium",
                                      "chromium",
                                      "Chromium"};
  return row;
}

const ChromeDistribution* chromeDistributionNamed(std::string_view bundleIdentifier) {
  if (bundleIdentifier == kGoogleChromeBundleIdentifier) return &googleChromeDistribution();
  if (bundleIdentifier == kChromeForTestingBundleIdentifier) return &chromeForTestingDistribution();
  return nullptr;
}

std::filesystem::path configurationHome() {
  const char* configured = std::getenv("XDG_CONFIG_HOME");
  if (configured != nullptr && configured[0] == '/') return configured;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".config";
  return {};
}

std::filesystem::path defaultUserDataDirectory(const ChromeDistribution& distribution) {
  return configurationHome() / distribution.userDataFolder;
}

bool isChromeMainProcessArguments(std::span<const std::string> arguments) {
  return std::ranges::none_of(arguments, [](const std::string& argument) {
    return argument.starts_with("--type=") || argument.find(" --type=") != std::string::npos;
  });
}

std::filesystem::path packageChecksumsPath(std::string_view package) {
  return std::filesystem::path("/var/lib/dpkg/info") / (std::string(package) + ".md5sums");
}

}  // namespace platform
