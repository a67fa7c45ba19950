// The decisions over the whole desktop: the first eligible window on the display under the pointer, and
// the two decisions the resolver builds on it.
#include <algorithm>
#include <utility>

#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"

namespace wayfern {

namespace {

using Failure = MascotWindowEligibilityPolicyFailure;
using Decision = MascotWindowEligibilityDecision;
using RetentionDecision = MascotPointerDisplayRetentionDecision;

struct PointerDisplay {
  std::uint32_t displayID = 0;
  MascotPointerDisplaySelectionBasis basis = MascotPointerDisplaySelectionBasis::observed;
};

std::expected<PointerDisplay, Failure> pointerDisplayOf(const RetentionDecision& decision, AppKitGlobalPoint pointer) {
  using Basis = MascotPointerDisplaySelectionBasis;
  return std::visit(CaseVisitor{
                        [](const RetentionDecision::observed& observed) -> std::expected<PointerDisplay, Failure> {
                          return PointerDisplay{observed.display.displayID, Basis::observed};
                        },
                        [](const RetentionDecision::retained& retained) -> std::expected<PointerDisplay, Failure> {
                          return PointerDisplay{retained.display.displayID, Basis::retainedAfterPointerExitedDesktop};
                        },
                        [&](const RetentionDecision::ambiguous& ambiguous) -> std::expected<PointerDisplay, Failure> {
                          return std::unexpected(Failure::pointerDisplayAmbiguous{pointer, ambiguous.displayIDs});
                        },
                        [&](const RetentionDecision::outsideDisplays&) -> std::expected<PointerDisplay, Failure> {
                          return std::unexpected(Failure::pointerOutsideDisplays{pointer});
                        },
                    },
                    decision.value);
}

const MascotEligibleWindowCandidate* confirmedCandidate(const Decision& decision) {
  const auto* confirmed = std::get_if<Decision::confirmed>(&decision.value);
  return confirmed != nullptr ? &confirmed->candidate : nullptr;
}

}  // namespace

boost::asio::awaitable<MascotWindowEligibilityResult<Decision>> MascotWindowEligibilityPolicy::visualFrontmostScan(
    OnScreenWindowOrderSnapshot orderSnapshot) {
  auto scanning = scanOnPointerDisplay(orderSnapshot);
  co_return co_await std::move(scanning);
}

boost::asio::awaitable<MascotWindowEligibilityResult<Decision>> MascotWindowEligibilityPolicy::scanOnPointerDisplay(
    const OnScreenWindowOrderSnapshot& orderSnapshot) {
  auto topology = sources_.topologyProvider->currentTopology();
  if (!topology) co_return std::unexpected(Failure::desktopTopology{std::move(topology).error()});
  const PointerLocationSnapshot pointer = sources_.pointerLocationSource->currentPointerLocation();
  auto pointerDisplay =
      pointerDisplayOf(pointerDisplayRetention_.decideDisplay(pointer.location, topology->displays), pointer.location);
  if (!pointerDisplay) co_return std::unexpected(std::move(pointerDisplay).error());

  std::vector<MascotRejectedWindowCandidate> rejections;
  for (const auto& candidate : orderSnapshot.candidates) {
    auto scanning = scanCandidates(std::span(&candidate, 1), orderSnapshot);
    auto scanned = co_await std::move(scanning);
    if (!scanned) co_return std::unexpected(std::move(scanned).error());
    std::ranges::move(scanned->rejections, std::back_inserter(rejections));
    if (!scanned->candidate) continue;

    auto displayID = sources_.managedDisplaySource->managedDisplayID(candidate.identity);
    if (!displayID) co_return std::unexpected(Failure::managedDisplay{std::move(displayID).error()});
    const bool inTopology = std::ranges::any_of(
        topology->displays, [&](const DisplayGeometry& display) { return display.displayID == *displayID; });
    if (!inTopology) {
      co_return std::unexpected(Failure::managedDisplay{WindowManagedDisplayFailure::displayNotInTopology{*displayID}});
    }
    if (*displayID == pointerDisplay->displayID) {
      scanned->candidate->pointerDisplaySelection =
          MascotPointerDisplaySelection{pointer, pointerDisplay->displayID, pointerDisplay->basis};
      co_return Decision::confirmed{std::move(*scanned->candidate)};
    }
    rejections.push_back(
        {candidate.identity, MascotWindowIneligibilityReason::outsidePointerDisplay{*displayID, pointerDisplay->displayID}});
  }
  co_return Decision::visualFrontmostHasNoEligibleWindow{std::move(rejections)};
}

boost::asio::awaitable<MascotWindowEligibilityResult<Decision>> MascotWindowEligibilityPolicy::visualFrontmostDecision(
    std::int32_t processID, OnScreenWindowOrderSnapshot orderSnapshot) {
  auto scanning = scanOnPointerDisplay(orderSnapshot);
  auto visual = co_await std::move(scanning);
  if (!visual) co_return visual;
  if (const auto* winner = confirmedCandidate(*visual); winner != nullptr && isOwnWindowWhileOtherIsFrontmost(*winner, processID)) {
    auto deciding = decideForApplication(processID, orderSnapshot);
    co_return co_await std::move(deciding);
  }
  co_return visual;
}

boost::asio::awaitable<MascotWindowEligibilityResult<MascotActiveSpaceEligibilityDecision>>
MascotWindowEligibilityPolicy::activeSpaceDecision(std::int32_t processID, OnScreenWindowOrderSnapshot orderSnapshot) {
  using SpaceDecision = MascotActiveSpaceEligibilityDecision;
  auto deciding = decideForApplication(processID, orderSnapshot);
  auto workspace = co_await std::move(deciding);
  if (!workspace) co_return std::unexpected(std::move(workspace).error());
  auto scanning = scanOnPointerDisplay(orderSnapshot);
  auto visual = co_await std::move(scanning);
  if (!visual) co_return std::unexpected(std::move(visual).error());

  const auto* winner = confirmedCandidate(*visual);
  if (winner == nullptr) {
    auto& none = std::get<Decision::visualFrontmostHasNoEligibleWindow>(visual->value);
    co_return SpaceDecision::unavailable{std::move(*workspace), std::move(none.rejections)};
  }
  if (winner->orderingCandidate.identity.processID == processID) co_return SpaceDecision::workspace{std::move(*visual)};
  if (isOwnWindowWhileOtherIsFrontmost(*winner, processID)) co_return SpaceDecision::workspace{std::move(*workspace)};
  co_return SpaceDecision::windowServer{*winner, std::move(*workspace)};
}

bool MascotWindowEligibilityPolicy::isOwnWindowWhileOtherIsFrontmost(const MascotEligibleWindowCandidate& winner,
                                                                    std::int32_t frontmostProcessID) const {
  return winner.orderingCandidate.identity.processID == configuration_.ownedProcessID &&
         frontmostProcessID != configuration_.ownedProcessID;
}

}  // namespace wayfern
