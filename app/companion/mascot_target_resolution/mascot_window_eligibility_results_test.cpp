#include "app/companion/mascot_target_resolution/mascot_window_eligibility_results.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace wayfern {
namespace mascot_window_eligibility_results_test {

using Reason = MascotWindowIneligibilityReason;
using Signature = MascotWindowEligibilityDecisionSignature;
using Decision = MascotWindowEligibilityDecision;

constexpr std::int32_t kProcess = 900;
const MascotFullscreenWindowFrameResolver kResolver = *MascotFullscreenWindowFrameResolver::create(1);

WindowEvidence evidence(WindowEvidenceSource source) {
  return WindowEvidence::fresh(source, WindowEvidenceReliability::authoritative, std::chrono::system_clock::now());
}

OnScreenWindowCandidate window(std::uint32_t number, GeometryRect topLeftRect) {
  return {{number, kProcess}, 0, {topLeftRect, WindowCoordinateSpace::windowServerGlobalTopLeft}, 0, true, 1};
}

// The seed confirmed with whatever else the order holds (the seed last), optionally on a pointer display.
Decision confirmed(std::vector<OnScreenWindowCandidate> order, std::optional<std::uint32_t> pointerDisplay = {}) {
  const OnScreenWindowCandidate seed = order.back();
  MascotEligibleWindowCandidate candidate{
      seed, evidence(WindowEvidenceSource::accessibility),
      kResolver.resolve(seed, {order, evidence(WindowEvidenceSource::windowServer)}, 1000), std::nullopt};
  if (pointerDisplay) {
    candidate.pointerDisplaySelection =
        MascotPointerDisplaySelection{{{{10, 10}}, evidence(WindowEvidenceSource::pointerLocation)},
                                      *pointerDisplay,
                                      MascotPointerDisplaySelectionBasis::observed};
  }
  return Decision::confirmed{candidate};
}

TEST(MascotWindowIneligibilityReason, ComparesCaseAndPayloadNumerically) {
  EXPECT_EQ(Reason(Reason::transparent{0.0}), Reason(Reason::transparent{-0.0}));
  EXPECT_NE(Reason(Reason::transparent{0.0}), Reason(Reason::transparent{0.25}));
  EXPECT_EQ(Reason(Reason::narrowerThanLayoutMinimum{276, 276.9230769230769}),
            Reason(Reason::narrowerThanLayoutMinimum{276, 36 / 0.13}));
  EXPECT_NE(Reason(Reason::outsidePointerDisplay{1, 2}), Reason(Reason::outsidePointerDisplay{2, 1}));
  EXPECT_NE(Reason(Reason::outsideDisplays{}), Reason(Reason::emptyBounds{}));
  EXPECT_NE(Reason(Reason::ownedWindowClassificationUnavailable{
                MascotOwnedWindowClassificationUnavailability::processMismatch{1, 2}}),
            Reason(Reason::ownedWindowClassificationUnavailable{
                MascotOwnedWindowClassificationUnavailability::windowNotRegistered{{1, 2}}}));
}

TEST(MascotWindowEligibilityDecisionSignature, LeavesOutEvidenceAndPositionButKeepsGroupMembersAndDisplay) {
  const OnScreenWindowCandidate seed = window(1, {100, 200, 800, 600});
  const OnScreenWindowCandidate bar = window(2, {100, 172, 800, 28});
  OnScreenWindowCandidate movedSeed = seed;
  movedSeed.frame.rect.x += 300;
  OnScreenWindowCandidate movedBar = bar;
  movedBar.frame.rect.x += 300;

  EXPECT_EQ(confirmed({seed}).signature(), confirmed({seed}).signature()) << "fresh evidence on each side";
  EXPECT_EQ(confirmed({bar, seed}).signature(), confirmed({movedBar, movedSeed}).signature());
  EXPECT_NE(confirmed({seed}).signature(), confirmed({bar, seed}).signature());
  EXPECT_EQ(confirmed({seed}).signature(),
            Signature(Signature::confirmed{
                seed.identity, MascotFullscreenWindowFrameSignature::resolved{{seed.identity}, {}}, std::nullopt}));
  EXPECT_EQ(confirmed({seed}, 2).signature(),
            Signature(Signature::confirmed{seed.identity,
                                           MascotFullscreenWindowFrameSignature::resolved{{seed.identity}, {}}, 2}));
  EXPECT_NE(confirmed({seed}).signature(), confirmed({seed}, 2).signature());
}

TEST(MascotWindowEligibilityDecisionSignature, KeepsTheOtherDecisionsPayloadsWithRejectionsInOrder) {
  const MascotRejectedWindowCandidate narrow{{1, kProcess}, Reason::narrowerThanLayoutMinimum{200, 276.9230769230769}};
  const MascotRejectedWindowCandidate hidden{{2, kProcess}, Reason::notOrderedOnScreen{}};
  EXPECT_EQ(Decision(Decision::frontmostApplicationHasNoEligibleWindow{kProcess, {narrow, hidden}}).signature(),
            Signature(Signature::frontmostApplicationHasNoEligibleWindow{kProcess, {narrow, hidden}}));
  EXPECT_NE(Signature(Signature::frontmostApplicationHasNoEligibleWindow{kProcess, {narrow, hidden}}),
            Signature(Signature::frontmostApplicationHasNoEligibleWindow{kProcess, {hidden, narrow}}));
  EXPECT_EQ(Decision(Decision::visualFrontmostHasNoEligibleWindow{{hidden}}).signature(),
            Signature(Signature::visualFrontmostHasNoEligibleWindow{{hidden}}));
  EXPECT_EQ(Decision(Decision::frontmostApplicationNotOrderedOnScreen{kProcess}).signature(),
            Signature(Signature::frontmostApplicationNotOrderedOnScreen{kProcess}));
  EXPECT_NE(Signature(Signature::frontmostApplicationNotOrderedOnScreen{kProcess}),
            Signature(Signature::frontmostApplicationHasNoEligibleWindow{kProcess, {}}));
}

}  // namespace mascot_window_eligibility_results_test
}  // namespace wayfern
