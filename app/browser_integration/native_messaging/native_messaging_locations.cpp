#include "app/browser_integration/native_messaging/native_messaging_locations.hpp"

namespace wayfern {
namespace {

// Standard form: no ".", "..", doubled or trailing separators (an XDG variable may end in "/").
std::string standardized(const std::filesystem::path& path) {
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::expected<NativeMessagingLocations, platform::LocationFailure> NativeMessagingLocations::ofUser(
    const platform::ApplicationLocations& locations) {
  auto config = locations.configHome();
  if (!config) return std::unexpected(config.error());
  auto data = locations.dataHome();
  if (!data) return std::unexpected(data.error());
  return NativeMessagingLocations{
      standardized(*config),
      standardized(*data / platform::kApplicationSupportFolderName / "Browser" / "Native Messaging Registrations"),
      standardized(*data / "Dursa Bar" / "Browser" / "Native Messaging Registrations"),
  };
}

std::expected<MacOSCorvaneZurireviNativeMessagingManifestStore, CorvaneZurireviNativeMessagingManifestFailure>
NativeMessagingLocations::store(CorvaneZurireviChromeDistribution distribution, OwnedFileSystemCalls& calls) const {
  auto resolver = MacOSCorvaneZurireviNativeMessagingDestinationResolver::make(browserConfigurationRoot);
  if (!resolver) return std::unexpected(resolver.error());
  auto destination = resolver->resolve(distribution);
  if (!destination) return std::unexpected(destination.error());
  return MacOSCorvaneZurireviNativeMessagingManifestStore::make(std::move(*destination), ownershipDirectory,
                                                               previousOwnershipDirectory, calls);
}

}  // namespace wayfern
