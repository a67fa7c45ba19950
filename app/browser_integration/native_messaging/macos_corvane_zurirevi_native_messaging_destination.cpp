#include "app/browser_integration/native_messaging/macos_corvane_zurirevi_native_messaging_destination.hpp"

#include "app/browser_integration/native_messaging/native_messaging_paths.hpp"
#include "app/shared_values/chrome_distributions/browser_distribution_table.hpp"

namespace wayfern {

using Destination = MacOSCorvaneZurireviNativeMessagingDestination;
using Resolver = MacOSCorvaneZurireviNativeMessagingDestinationResolver;

std::expected<Resolver, Resolver::Failure> Resolver::make(std::string_view browserConfigurationRootPath) {
  if (!native_messaging_paths::isStandardizedAbsolutePath(browserConfigurationRootPath)) {
    return std::unexpected(Failure::invalidDestinationPath(std::string(browserConfigurationRootPath)));
  }
  return Resolver(std::string(browserConfigurationRootPath));
}

std::expected<Destination, Resolver::Failure> Resolver::resolve(CorvaneZurireviChromeDistribution distribution) const {
  const auto& row = BrowserDistributionTable::row(distribution);
  const std::string directory = native_messaging_paths::child(
      native_messaging_paths::child(root_, row.configurationFolderName), Destination::kDirectoryName);
  if (!native_messaging_paths::isStandardizedAbsolutePath(directory) ||
      native_messaging_paths::lastComponent(directory) != Destination::kDirectoryName) {
    return std::unexpected(Failure::invalidDestinationPath(directory));
  }
  return Destination{distribution, directory, native_messaging_paths::child(directory, Destination::kManifestFileName)};
}

}  // namespace wayfern
