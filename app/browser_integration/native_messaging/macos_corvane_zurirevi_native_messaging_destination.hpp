#pragma once
// Where Chrome looks for the host manifest of one distribution: the distribution's per-user
// NativeMessagingHosts folder and the manifest file in it. On this desktop the folders lie in the
// browser's configuration folder under $XDG_CONFIG_HOME (BrowserDistributionTable); the system-wide
// folders are never written. Resolving only builds and checks paths; it touches nothing on disk.
#include <expected>
#include <string>
#include <string_view>

#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_manifest_failure.hpp"
#include "app/shared_values/chrome_distributions/corvane_zurirevi_chrome_distribution.hpp"

namespace wayfern {

struct MacOSCorvaneZurireviNativeMessagingDestination {
  static constexpr std::string_view kManifestFileName = "com.corvane.zurirevi.dursabar.json";
  static constexpr std::string_view kDirectoryName = "NativeMessagingHosts";

  CorvaneZurireviChromeDistribution browser;
  std::string directoryPath;
  std::string manifestPath;

  friend bool operator==(const MacOSCorvaneZurireviNativeMessagingDestination&,
                         const MacOSCorvaneZurireviNativeMessagingDestination&) = default;
};

class MacOSCorvaneZurireviNativeMessagingDestinationResolver {
 public:
  using Failure = CorvaneZurireviNativeMessagingManifestFailure;

  // `browserConfigurationRootPath` is $XDG_CONFIG_HOME; `invalidDestinationPath` unless it is an
  // absolute path in standard form.
  static std::expected<MacOSCorvaneZurireviNativeMessagingDestinationResolver, Failure> make(
      std::string_view browserConfigurationRootPath);

  std::expected<MacOSCorvaneZurireviNativeMessagingDestination, Failure> resolve(
      CorvaneZurireviChromeDistribution distribution) const;

  const std::string& browserConfigurationRootPath() const { return root_; }

 private:
  explicit MacOSCorvaneZurireviNativeMessagingDestinationResolver(std::string root) : root_(std::move(root)) {}

  std::string root_;
};

}  // namespace wayfern
