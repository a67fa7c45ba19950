#pragma once
// The Chrome distributions the inspection knows, one row each: the identifier the turn source names
// it by, the program its package installs, the package whose checksums vouch for that program, the
// folder of its user data under the configuration home, and the product name its window titles carry.
// The testing row is Chrome for Testing and Debian's chromium, which tests and development runs use.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ChromeDistribution {
  std::string bundleIdentifier;
  // Absolute paths of the main programs; Chrome's helper processes run the same program.
  std::vector<std::string> executables;
  // The dpkg package that installs the first program, whose md5sums list vouches for it.
  std::string package;
  // Below $XDG_CONFIG_HOME (or ~/.config).
  std::string userDataFolder;
  std::string windowTitleProduct;
};

inline constexpr std::string_view kGoogleChromeBundleIdentifier = "com.google.Chrome";
inline constexpr std::string_view kChromeForTestingBundleIdentifier = "com.google.chrome.for.testing";

const ChromeDistribution& googleChromeDistribution();
const ChromeDistribution& chromeForTestingDistribution();

// The row of a bundle identifier, or nullptr.
const ChromeDistribution* chromeDistributionNamed(std::string_view bundleIdentifier);

// The configuration home: $XDG_CONFIG_HOME when it is absolute, else $HOME/.config; empty when neither
// is known.
std::filesystem::path configurationHome();

// The default user data directory of the distribution.
std::filesystem::path defaultUserDataDirectory(const ChromeDistribution& distribution);

// Chrome's main process is the one none of whose arguments is "--type=…". Its children rewrite their
// argument area into one line, so an argument that holds " --type=" marks a child too.
bool isChromeMainProcessArguments(std::span<const std::string> arguments);

// The package database's checksum list of a package.
std::filesystem::path packageChecksumsPath(std::string_view package);

}  // namespace platform
