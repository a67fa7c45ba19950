#include "app/companion/presentation/activation_display/companion_application_activation_display_resolver.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"

namespace wayfern {
namespace {

using Failure = CompanionApplicationActivationDisplayResolutionFailure;
using Reading = CompanionApplicationActivationDisplayReading;
using UnavailableReason = CompanionApplicationActivationDisplayUnavailableReason;

// A reading retained by the query is never reused: the answer is about the order as it is now.
constexpr std::chrono::nanoseconds kNoReuse{0};

}  // namespace

CompanionApplicationActivationDisplayResolver::CompanionApplicationActivationDisplayResolver(
    std::shared_ptr<OnScreenWindowOrderingSource> windowOrderingSource,
    std::shared_ptr<DesktopTopologyProviding> topologyProvider, int normalWindowLayer)
    : windowOrderingSource_(std::move(windowOrderingSource)),
      topologyProvider_(std::move(topologyProvider)),
      normalWindowLayer_(normalWindowLayer) {}

boost::asio::awaitable<CompanionApplicationActivationDisplayResolution>
CompanionApplicationActivationDisplayResolver::resolveProcessDisplay(std::int32_t processID) const {
  co_return co_await resolve(processID, nullptr);
}

boost::asio::awaitable<CompanionApplicationActivationDisplayResolution>
CompanionApplicationActivationDisplayResolver::resolveWindowDisplay(WindowIdentity identity) const {
  co_return co_await resolve(identity.processID, &identity);
}

boost::asio::awaitable<CompanionApplicationActivationDisplayResolution>
CompanionApplicationActivationDisplayResolver::resolve(std::int32_t processID, const WindowIdentity* identity) const {
  auto order = co_await windowOrderingSource_->queryOnScreenOrder(kNoReuse, true);
  if (!order) co_return std::unexpected(Failure::windowOrder(std::move(order).error()));

  const auto& candidates = order->candidates;
  const auto eligible = std::ranges::find_if(candidates, [&](const OnScreenWindowCandidate& candidate) {
    const bool named = identity ? candidate.identity == *identity : candidate.identity.processID == processID;
    return named && candidate.layer == normalWindowLayer_ && candidate.isOnScreen && candidate.alpha > 0;
  });
  if (eligible == candidates.end()) {
    UnavailableReason reason = identity ? UnavailableReason(UnavailableReason::windowNotEligible{*identity})
                                        : UnavailableReason(UnavailableReason::noEligibleWindow{processID});
    co_return Reading::unavailable{std::move(reason), order->evidence};
  }

  auto topology = topologyProvider_->currentTopology();
  if (!topology) co_return std::unexpected(Failure::topology(std::move(topology).error()));
  // Conversion, the display of largest intersection and that display's own geometry, checked in this order.
  auto geometry = normalizeWindowFrame(eligible->frame, *topology);
  if (!geometry) co_return std::unexpected(Failure::geometry(std::move(geometry).error()));
  co_return Reading::available{geometry->displayID, order->evidence};
}

}  // namespace wayfern
