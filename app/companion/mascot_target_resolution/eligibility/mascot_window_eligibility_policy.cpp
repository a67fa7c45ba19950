#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"

#include <utility>

#include "app/companion/mascot_target_resolution/eligibility/mascot_window_field_rules.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

namespace {

using Reason = MascotWindowIneligibilityReason;
using Failure = MascotWindowEligibilityPolicyFailure;
using Outcome = WindowStandardControlClassificationOutcome;

// What a survivor's standard controls make of it: eligible (nullopt) or the reason it is not.
std::optional<Reason> controlRejection(const WindowStandardControlClassification& classification) {
  return std::visit(CaseVisitor{
                        [](const Outcome::controls& controls) -> std::optional<Reason> {
                          if (controls.present.empty()) return Reason::missingStandardWindowControls{};
                          return std::nullopt;
                        },
                        [](const Outcome::unavailable& unavailable) -> std::optional<Reason> {
                          return Reason::standardWindowControlClassificationUnavailable{unavailable.failure};
                        },
                        [](const Outcome::notAccessibilityTopLevelWindow&) -> std::optional<Reason> {
                          return Reason::notAccessibilityTopLevelWindow{};
                        },
                    },
                    classification.outcome.value);
}

}  // namespace

// An application that does not answer within its own messaging time-out does not answer at all.
const foundation::Clock::Duration MascotWindowEligibilityPolicy::kClassificationCallDeadline =
    platform::kDefaultAccessibilityMessagingTimeout;

MascotWindowEligibilityPolicy::MascotWindowEligibilityPolicy(MascotWindowEligibilityConfiguration configuration,
                                                             MascotWindowEligibilitySources sources)
    : configuration_(std::move(configuration)),
      sources_(std::move(sources)),
      classifications_(sources_.controlClassificationSource, sources_.clock, kClassificationCallDeadline) {}

bool MascotWindowEligibilityPolicy::isExcluded(std::int32_t processID) const {
  return configuration_.excludedProcessIDs.contains(processID);
}

boost::asio::awaitable<MascotWindowEligibilityResult<MascotWindowEligibilityScanResult>>
MascotWindowEligibilityPolicy::scan(std::vector<OnScreenWindowCandidate> candidates,
                                    OnScreenWindowOrderSnapshot orderSnapshot) {
  // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto scanning = scanCandidates(candidates, orderSnapshot);
  co_return co_await std::move(scanning);
}

boost::asio::awaitable<MascotWindowEligibilityResult<MascotWindowEligibilityScanResult>>
MascotWindowEligibilityPolicy::scanCandidates(std::span<const OnScreenWindowCandidate> candidates,
                                              const OnScreenWindowOrderSnapshot& orderSnapshot) {
  MascotWindowEligibilityScanResult result;
  std::vector<const OnScreenWindowCandidate*> survivors;
  for (const auto& candidate : candidates) {
    auto rejection = fieldRuleRejection(candidate, configuration_, *sources_.ownedWindowClassificationSource);
    if (rejection) {
      result.rejections.push_back({candidate.identity, std::move(*rejection)});
    } else {
      survivors.push_back(&candidate);
    }
  }
  if (survivors.empty()) co_return result;

  auto topology = sources_.topologyProvider->currentTopology();
  if (!topology) co_return std::unexpected(Failure::desktopTopology{std::move(topology).error()});
  const double referenceMaxY = topology->coordinateSystem.topLeftReferenceMaxY;
  for (const OnScreenWindowCandidate* survivor : survivors) {
    auto frame = toAppKitGlobalRect(survivor->frame, referenceMaxY);
    if (!frame) co_return std::unexpected(Failure::geometry{std::move(frame).error()});
    if (!liesOnADisplay(*frame, *topology)) {
      result.rejections.push_back({survivor->identity, Reason::outsideDisplays{}});
      continue;
    }
    auto classification = co_await classifications_.classification(survivor->identity);
    if (auto rejection = controlRejection(classification)) {
      result.rejections.push_back({survivor->identity, std::move(*rejection)});
      continue;
    }
    result.candidate = MascotEligibleWindowCandidate{
        *survivor, std::move(classification.evidence),
        configuration_.fullscreenWindowFrameResolver.resolve(*survivor, orderSnapshot, referenceMaxY), std::nullopt};
    co_return result;
  }
  co_return result;
}

boost::asio::awaitable<MascotWindowEligibilityResult<MascotWindowEligibilityDecision>>
MascotWindowEligibilityPolicy::frontmostApplicationDecision(std::int32_t processID,
                                                            OnScreenWindowOrderSnapshot orderSnapshot) {
  auto deciding = decideForApplication(processID, orderSnapshot);
  co_return co_await std::move(deciding);
}

boost::asio::awaitable<MascotWindowEligibilityResult<MascotWindowEligibilityDecision>>
MascotWindowEligibilityPolicy::decideForApplication(std::int32_t processID,
                                                    const OnScreenWindowOrderSnapshot& orderSnapshot) {
  std::vector<OnScreenWindowCandidate> windows;
  for (const auto& candidate : orderSnapshot.candidates) {
    if (candidate.identity.processID == processID) windows.push_back(candidate);
  }
  if (windows.empty()) co_return MascotWindowEligibilityDecision::frontmostApplicationNotOrderedOnScreen{processID};
  auto scanning = scanCandidates(windows, orderSnapshot);
  auto scanned = co_await std::move(scanning);
  if (!scanned) co_return std::unexpected(std::move(scanned).error());
  if (scanned->candidate) co_return MascotWindowEligibilityDecision::confirmed{std::move(*scanned->candidate)};
  co_return MascotWindowEligibilityDecision::frontmostApplicationHasNoEligibleWindow{processID,
                                                                                     std::move(scanned->rejections)};
}

boost::asio::awaitable<WindowStandardControlClassification> MascotWindowEligibilityPolicy::standardControlClassification(
    WindowIdentity identity) {
  return classifications_.classification(identity);
}

void MascotWindowEligibilityPolicy::resetClassificationScope() { classifications_.resetScope(); }

void MascotWindowEligibilityPolicy::invalidateUnconfirmedClassifications() { classifications_.invalidateUnconfirmed(); }

void MascotWindowEligibilityPolicy::cancelClassificationTasks() { classifications_.cancelTasks(); }

}  // namespace wayfern
