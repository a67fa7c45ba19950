#include "app/companion/entry_points/home_companion_window_selector.hpp"

#include <chrono>
#include <utility>

#include "app/companion/mascot_target_resolution/eligibility/mascot_window_field_rules.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"

namespace wayfern {
namespace {

using Basic = HomeCompanionWindowBasicIneligibilityReason;
using Reason = HomeCompanionWindowIneligibilityReason;

// Never an older retained snapshot: the choice is about the windows as they are now.
constexpr std::chrono::nanoseconds kNoReuse{0};

// What the classification says of the window: none when it has standard controls.
std::optional<Reason> controlRejection(const WindowStandardControlClassification& classification) {
  if (const auto* controls =
          std::get_if<WindowStandardControlClassificationOutcome::controls>(&classification.outcome.value)) {
    if (controls->present.empty()) return Reason::missingStandardWindowControls{};
    return std::nullopt;
  }
  if (const auto* unavailable =
          std::get_if<WindowStandardControlClassificationOutcome::unavailable>(&classification.outcome.value)) {
    return Reason::standardWindowControlClassificationUnavailable{unavailable->failure};
  }
  return Reason::notAccessibilityTopLevelWindow{};
}

}  // namespace

std::optional<Basic> basicIneligibility(const OnScreenWindowCandidate& candidate,
                                        const HomeCompanionWindowBasicEligibilityPolicy& policy) {
  // This application's windows are never a target, whatever else holds of them.
  if (candidate.identity.processID == policy.ownedProcessID) return Basic::ownedProcess{candidate.identity.processID};
  if (!candidate.isOnScreen) return Basic::notOrderedOnScreen{};
  // Written so that a NaN alpha or size is refused too.
  if (!(candidate.alpha > 0)) return Basic::transparent{candidate.alpha};
  const double width = candidate.frame.rect.width;
  const double height = candidate.frame.rect.height;
  if (!(width > 0) || !(height > 0)) return Basic::emptyBounds{width, height};
  if (width < policy.minimumTargetWidth) return Basic::narrowerThanMinimum{width, policy.minimumTargetWidth};
  return std::nullopt;
}

HomeCompanionWindowSelector::HomeCompanionWindowSelector(
    std::shared_ptr<OnScreenWindowOrderingSource> windowOrderingSource,
    std::shared_ptr<DesktopTopologyProviding> topologyProvider,
    std::shared_ptr<WindowStandardControlClassificationSource> controlClassificationSource,
    HomeCompanionWindowBasicEligibilityPolicy basicEligibilityPolicy)
    : windowOrderingSource_(std::move(windowOrderingSource)),
      topologyProvider_(std::move(topologyProvider)),
      controlClassificationSource_(std::move(controlClassificationSource)),
      basicEligibilityPolicy_(basicEligibilityPolicy) {}

boost::asio::awaitable<HomeCompanionWindowSelectionResult> HomeCompanionWindowSelector::selectWindow() const {
  auto order = co_await windowOrderingSource_->queryOnScreenOrder(kNoReuse, true);
  if (!order) co_return std::unexpected(HomeCompanionWindowSelectionFailure::windowOrdering(std::move(order).error()));
  auto topology = topologyProvider_->currentTopology();
  if (!topology)
    co_return std::unexpected(HomeCompanionWindowSelectionFailure::desktopTopology(std::move(topology).error()));

  std::vector<HomeCompanionWindowRejection> rejections;
  for (const OnScreenWindowCandidate& candidate : order->candidates) {
    if (auto basic = basicIneligibility(candidate, basicEligibilityPolicy_)) {
      rejections.push_back({candidate.identity, candidate.orderIndex, Reason::basic{std::move(*basic)}, candidate.layer});
      continue;
    }
    // Validates the frame and the coordinate reference, then flips a top-left frame about the reference.
    auto frame = toAppKitGlobalRect(candidate.frame, topology->coordinateSystem.topLeftReferenceMaxY);
    if (!frame)
      co_return std::unexpected(
          HomeCompanionWindowSelectionFailure::geometry(candidate.identity, std::move(frame).error()));
    if (!liesOnADisplay(*frame, *topology)) {
      rejections.push_back({candidate.identity, candidate.orderIndex, Reason::outsideDisplays{}, candidate.layer});
      continue;
    }
    auto classification = co_await controlClassificationSource_->classify(candidate.identity);
    if (classification.identity != candidate.identity) {
      co_return std::unexpected(HomeCompanionWindowSelectionFailure::classificationIdentityMismatch(
          candidate.identity, classification.identity));
    }
    if (auto rejection = controlRejection(classification)) {
      rejections.push_back({candidate.identity, candidate.orderIndex, std::move(*rejection), candidate.layer});
      continue;
    }
    co_return HomeCompanionWindowSelection{candidate.identity, candidate.orderIndex, order->evidence,
                                           std::move(classification.evidence), std::move(rejections)};
  }
  co_return std::unexpected(HomeCompanionWindowSelectionFailure::noEligibleExternalWindow(std::move(rejections)));
}

}  // namespace wayfern
