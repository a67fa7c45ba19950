#include "app/companion/mascot_presentation/mascot_overlay_occlusion_policy.hpp"

#include <optional>
#include <utility>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/this_coro.hpp>

#include "app/companion/mascot_presentation/mascot_overlay_occlusion_scan.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

namespace {

using Decision = MascotOverlayOcclusionDecision;
using OcclusionFailure = MascotOverlayOcclusionFailure;
using Classification = WindowOcclusionClassification;

// What the accessibility interface reports for an application that does not answer in time.
Classification deadlineExpired(WindowIdentity identity) {
  return Classification::unavailable{AccessibilityObservationFailure::attributeRead{
      identity, AccessibilityAttribute::role, AccessibilityFailureCode::Case::cannotComplete}};
}

bool isConfirmedOccluder(const Classification& classification) {
  return !std::holds_alternative<Classification::unknown>(classification.value) &&
         !std::holds_alternative<Classification::unavailable>(classification.value);
}

// The classifier's answer and the deadline race to settle it; the loser's answer is dropped. The
// classifier is not awaited past the deadline: an application that never answers cannot hold us.
struct ClassificationRace {
  foundation::OneShot<Classification> answer;
  boost::asio::cancellation_signal deadlineCancellation;
};

}  // namespace

const foundation::Clock::Duration MascotOverlayOcclusionPolicy::kClassificationCallDeadline =
    platform::kDefaultAccessibilityMessagingTimeout;

MascotOverlayOcclusionPolicy::MascotOverlayOcclusionPolicy(int normalWindowLayer, std::int32_t wayfernProcessID,
                                                           Sources sources,
                                                           foundation::Clock::Duration classificationCallDeadline)
    : normalWindowLayer_(normalWindowLayer),
      wayfernProcessID_(wayfernProcessID),
      sources_(std::move(sources)),
      classificationCallDeadline_(classificationCallDeadline) {}

boost::asio::awaitable<WindowOcclusionClassification> MascotOverlayOcclusionPolicy::classifyWithinDeadline(
    WindowIdentity identity) const {
  const auto executor = co_await boost::asio::this_coro::executor;
  auto race = std::make_shared<ClassificationRace>();
  foundation::spawnTask(
      executor,
      [source = sources_.classificationSource, identity, race]() -> boost::asio::awaitable<void> {
        auto classification = co_await source->classify(identity);
        race->answer.resume(std::move(classification));
      },
      "occlusion classification");
  foundation::spawnTask(
      executor,
      [&clock = sources_.clock, deadline = classificationCallDeadline_, identity,
       race]() -> boost::asio::awaitable<void> {
        co_await clock.sleepFor(deadline);
        race->answer.resume(deadlineExpired(identity));
      },
      "occlusion classification deadline", race->deadlineCancellation.slot());
  // Whatever ends the wait (an answer, the deadline, our own cancellation), the timer has no more to do.
  struct StopTimer {
    ClassificationRace& race;
    ~StopTimer() { race.deadlineCancellation.emit(boost::asio::cancellation_type::terminal); }
  } stopTimer{*race};
  co_return co_await race->answer.wait();
}

boost::asio::awaitable<std::expected<MascotOverlayOcclusionDecision, MascotOverlayOcclusionFailure>>
MascotOverlayOcclusionPolicy::evaluate(MascotOverlayOcclusionProposal proposal, OnScreenWindowOrderSnapshot order,
                                       DesktopTopology topology) const {
  const MascotOverlayOcclusionScanRules rules{normalWindowLayer_, wayfernProcessID_,
                                              *sources_.ownedWindowClassificationSource};
  auto scan = scanOverlayOcclusion(rules, proposal, order, topology);
  if (!scan) co_return Decision::unknown{std::move(scan).error()};
  std::optional<OcclusionFailure> pending;
  for (const MascotOverlayCoveringWindow& window : scan->covering) {
    Classification classification = co_await classifyWithinDeadline(window.identity);
    if (isConfirmedOccluder(classification)) {
      co_return Decision::occluded{MascotOverlayOcclusion{scan->targetIdentity, window.identity, scan->targetOrderIndex,
                                                          window.orderIndex, scan->overlayFrame, window.frame,
                                                          window.intersection}};
    }
    // The frontmost unconfirmed window is the one named.
    if (!pending) pending = OcclusionFailure::unconfirmedWindowKind{window.identity, std::move(classification)};
  }
  if (scan->stoppedBy) co_return std::unexpected(std::move(*scan->stoppedBy));
  if (pending) co_return Decision::unknown{std::move(*pending)};
  co_return Decision::clear{};
}

}  // namespace wayfern
