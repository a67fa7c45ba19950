#pragma once
// Where native-messaging hosts publish themselves: the record directory and the socket directory. The
// host, the application and the provider's broker all take them from here, so they agree. Both depend on
// the user's XDG variables (or HOME), which the browser passes on to the host it starts.
#include <expected>
#include <filesystem>

#include "platform/application_locations.hpp"

namespace native_host_discovery {

struct CorvaneZurireviNativeHostDiscoveryLocation {
  std::filesystem::path socketDirectory;
  std::filesystem::path recordDirectory;
  friend bool operator==(const CorvaneZurireviNativeHostDiscoveryLocation&,
                         const CorvaneZurireviNativeHostDiscoveryLocation&) = default;
};

// Sockets: <cache home>/Corvane Talvo/Browser/NativeHostSockets; records: <data home>/Corvane Talvo/Browser/
// NativeHostConnections. Computed only: nothing is created.
std::expected<CorvaneZurireviNativeHostDiscoveryLocation, platform::LocationFailure> defaultDiscoveryLocation(
    const platform::ApplicationLocations& locations = platform::ApplicationLocations());

}  // namespace native_host_discovery
