#include "app/windows/window_server_source/sky_light_window_managed_display_source.hpp"

namespace wayfern {
namespace {

WindowManagedDisplayFailure failureOf(const platform::WindowManagedDisplayFailure& failure, WindowIdentity identity) {
  using Kind = platform::WindowManagedDisplayFailure::Kind;
  switch (failure.kind) {
    case Kind::queryFailed: return WindowManagedDisplayFailure::queryFailed{identity};
    case Kind::invalidDisplayIdentifier: return WindowManagedDisplayFailure::invalidDisplayIdentifier{identity};
    case Kind::windowIdentityChanged: return WindowManagedDisplayFailure::windowIdentityChanged{identity};
    case Kind::displayNotInTopology: return WindowManagedDisplayFailure::displayNotInTopology{failure.displayID};
    case Kind::frameworkUnavailable: return WindowManagedDisplayFailure::frameworkUnavailable{};
    case Kind::symbolUnavailable: return WindowManagedDisplayFailure::symbolUnavailable{};
    case Kind::connectionUnavailable: break;
  }
  return WindowManagedDisplayFailure::connectionUnavailable{};
}

}  // namespace

std::expected<std::uint32_t, WindowManagedDisplayFailure> SkyLightWindowManagedDisplaySource::managedDisplayID(
    WindowIdentity identity) {
  const auto display = source_.managedDisplayID(identity.windowID, identity.processID);
  if (!display) return std::unexpected(failureOf(display.error(), identity));
  return *display;
}

}  // namespace wayfern
