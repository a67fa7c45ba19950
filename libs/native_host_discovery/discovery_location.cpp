#include "libs/native_host_discovery/discovery_location.hpp"

namespace native_host_discovery {

std::expected<CorvaneZurireviNativeHostDiscoveryLocation, platform::LocationFailure> defaultDiscoveryLocation(
    const platform::ApplicationLocations& locations) {
  auto cacheHome = locations.cacheHome();
  if (!cacheHome) return std::unexpected(cacheHome.error());
  auto dataHome = locations.dataHome();
  if (!dataHome) return std::unexpected(dataHome.error());
  const std::filesystem::path browser = std::filesystem::path(platform::kApplicationSupportFolderName) / "Browser";
  return CorvaneZurireviNativeHostDiscoveryLocation{
      .socketDirectory = *cacheHome / browser / "NativeHostSockets",
      .recordDirectory = *dataHome / browser / "NativeHostConnections",
  };
}

}  // namespace native_host_discovery
