#pragma once
// CompanionApplicationActivationDisplayResolver: on which display the frontmost eligible window of a
// process lies, or a given window when it is eligible. Every call reads a fresh on-screen window order
// and the current desktop topology; nothing is kept between calls, so copies of one resolver are
// interchangeable. Main thread only.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <memory>

#include "app/companion/presentation/activation_display/companion_application_activation_display_reading.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

class OnScreenWindowOrderingSource;
class DesktopTopologyProviding;

using CompanionApplicationActivationDisplayResolution =
    std::expected<CompanionApplicationActivationDisplayReading, CompanionApplicationActivationDisplayResolutionFailure>;

class CompanionApplicationActivationDisplayResolver {
 public:
  // `normalWindowLayer`: the layer of ordinary application windows; windows on any other layer are passed over.
  CompanionApplicationActivationDisplayResolver(std::shared_ptr<OnScreenWindowOrderingSource> windowOrderingSource,
                                                std::shared_ptr<DesktopTopologyProviding> topologyProvider,
                                                int normalWindowLayer);

  // The display of the process's frontmost eligible window.
  boost::asio::awaitable<CompanionApplicationActivationDisplayResolution> resolveProcessDisplay(
      std::int32_t processID) const;
  // The display of this very window, when it is eligible.
  boost::asio::awaitable<CompanionApplicationActivationDisplayResolution> resolveWindowDisplay(
      WindowIdentity identity) const;

 private:
  boost::asio::awaitable<CompanionApplicationActivationDisplayResolution> resolve(std::int32_t processID,
                                                                                  const WindowIdentity* identity) const;

  std::shared_ptr<OnScreenWindowOrderingSource> windowOrderingSource_;
  std::shared_ptr<DesktopTopologyProviding> topologyProvider_;
  int normalWindowLayer_;
};

}  // namespace wayfern
