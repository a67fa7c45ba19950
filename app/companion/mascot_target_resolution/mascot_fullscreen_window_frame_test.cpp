#include "app/companion/mascot_target_resolution/mascot_fullscreen_window_frame.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <vector>

namespace wayfern {
namespace mascot_fullscreen_window_frame_test {

using Failure = MascotFullscreenWindowFrameFailure;
using Resolution = MascotFullscreenWindowFrameResolution;
constexpr std::int32_t kProcess = 900;
constexpr double kReferenceMaxY = 1000;

OnScreenWindowCandidate window(std::uint32_t number, GeometryRect topLeftRect) {
  return {{number, kProcess},
          static_cast<int>(number),
          {topLeftRect, WindowCoordinateSpace::windowServerGlobalTopLeft},
          0,
          true,
          1};
}

// The seed spans x 100..900 and y 200..800 in the window server's top-left space.
const OnScreenWindowCandidate kSeed = window(1, {100, 200, 800, 600});

const MascotFullscreenWindowFrameResolver kResolver = *MascotFullscreenWindowFrameResolver::create(1);

OnScreenWindowOrderSnapshot orderOf(std::vector<OnScreenWindowCandidate> candidates) {
  return {std::move(candidates),
          WindowEvidence::fresh(WindowEvidenceSource::windowServer, WindowEvidenceReliability::authoritative,
                                std::chrono::system_clock::now())};
}

MascotFullscreenWindowFrame resolvedGroup(const Resolution& resolution) {
  const auto* resolved = std::get_if<Resolution::resolved>(&resolution.value);
  EXPECT_NE(resolved, nullptr);
  return resolved ? resolved->frame : MascotFullscreenWindowFrame{};
}

TEST(MascotFullscreenWindowFrameResolver, GrowsTheSeedByTouchingAlignedWindowsOfItsProcessAndLayer) {
  struct Case {
    const char* name;
    std::vector<OnScreenWindowCandidate> others;
    GeometryRect frame;  // bottom-left
    std::vector<std::uint32_t> members;
    MascotFullscreenWindowFrameExtensions extensions;
  };
  const auto changed = [](OnScreenWindowCandidate candidate, const std::function<void(OnScreenWindowCandidate&)>& f) {
    f(candidate);
    return candidate;
  };
  const OnScreenWindowCandidate bar = window(2, {100, 172, 800, 28});
  const Case cases[] = {
      {"the seed alone", {}, {100, 200, 800, 600}, {1}, {}},
      {"a bar right on top", {bar}, {100, 200, 800, 628}, {1, 2}, {28, 0, 0, 0}},
      {"a bar 1 point above, half a point wider on each side",
       {window(2, {99.5, 171, 801, 28})},
       {99.5, 200, 801, 629},
       {1, 2},
       {29, 0.5, 0.5, 0}},
      {"a bar on a bar", {bar, window(3, {100, 150, 800, 22})}, {100, 200, 800, 650}, {1, 2, 3}, {50, 0, 0, 0}},
      {"a bar 2 points wider on the left", {window(2, {98, 172, 802, 28})}, {100, 200, 800, 600}, {1}, {}},
      {"a bar 2 points above", {window(2, {100, 170, 800, 28})}, {100, 200, 800, 600}, {1}, {}},
      {"a bar of another process",
       {changed(bar, [](auto& w) { w.identity.processID = 901; })},
       {100, 200, 800, 600},
       {1},
       {}},
      {"a bar on another layer", {changed(bar, [](auto& w) { w.layer = 3; })}, {100, 200, 800, 600}, {1}, {}},
      {"a transparent bar", {changed(bar, [](auto& w) { w.alpha = 0; })}, {100, 200, 800, 600}, {1}, {}},
      {"a bar off screen", {changed(bar, [](auto& w) { w.isOnScreen = false; })}, {100, 200, 800, 600}, {1}, {}},
      {"a bar without height", {changed(bar, [](auto& w) { w.frame.rect.height = 0; })}, {100, 200, 800, 600}, {1}, {}},
      {"a toolbar inside against the top", {window(4, {100, 200, 800, 40})}, {100, 200, 800, 600}, {1, 4}, {}},
      {"a strip inside against the bottom", {window(4, {100.5, 760.5, 799, 40})}, {100, 200, 800, 600}, {1, 4}, {}},
      {"a panel inside touching neither edge", {window(4, {100, 300, 800, 40})}, {100, 200, 800, 600}, {1}, {}},
      {"a window as tall as the group", {window(4, {100, 200, 800, 600})}, {100, 200, 800, 600}, {1}, {}},
      {"inner members come after the upward ones",
       {window(4, {100, 172, 800, 40}), bar},
       {100, 200, 800, 628},
       {1, 2, 4},
       {28, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<OnScreenWindowCandidate> candidates = c.others;
    candidates.push_back(kSeed);
    const OnScreenWindowOrderSnapshot order = orderOf(candidates);
    const MascotFullscreenWindowFrame group = resolvedGroup(kResolver.resolve(kSeed, order, kReferenceMaxY));
    EXPECT_EQ(group.frame.rawValue, c.frame) << c.name;
    std::vector<WindowIdentity> members;
    for (const std::uint32_t number : c.members) members.push_back({number, kProcess});
    EXPECT_EQ(group.memberIdentities, members) << c.name;
    EXPECT_EQ(group.extensionsFromSeed, c.extensions) << c.name;
    EXPECT_EQ(group.evidence, order.evidence) << c.name;
  }
}

TEST(MascotFullscreenWindowFrameResolver, ReportsWhatKeepsTheGroupFromBeingKnown) {
  const double infinity = std::numeric_limits<double>::infinity();
  const auto unavailable = [](const Resolution& resolution) {
    const auto* failure = std::get_if<Resolution::unavailable>(&resolution.value);
    EXPECT_NE(failure, nullptr);
    return failure ? failure->failure
                   : Failure(Failure::geometry{WindowGeometryNormalizationError::invalidCoordinateReference{}});
  };
  EXPECT_EQ(unavailable(kResolver.resolve(kSeed, orderOf({window(2, {0, 0, 10, 10})}), kReferenceMaxY)),
            Failure(Failure::seedMissing{kSeed.identity}));
  EXPECT_EQ(
      unavailable(kResolver.resolve(
          kSeed, orderOf({window(2, {100, 172, 800, 28}), kSeed, window(3, {100, 172.5, 800, 27.5})}), kReferenceMaxY)),
      Failure(Failure::ambiguousUpperSurface{200, {{2, kProcess}, {3, kProcess}}}));
  EXPECT_EQ(unavailable(kResolver.resolve(kSeed, orderOf({kSeed}), infinity)),
            Failure(Failure::geometry{WindowGeometryNormalizationError::invalidCoordinateReference{infinity}}));
  OnScreenWindowCandidate flat = kSeed;
  flat.frame.rect.height = 0;
  EXPECT_EQ(unavailable(kResolver.resolve(flat, orderOf({flat}), kReferenceMaxY)),
            Failure(Failure::geometry{WindowGeometryNormalizationError::nonPositiveFrameSize{flat.frame}}));
}

TEST(MascotFullscreenWindowFrameResolver, RefusesAToleranceThatIsNegativeOrNotFinite) {
  for (const double tolerance :
       {-0.5, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(MascotFullscreenWindowFrameResolver::create(tolerance).has_value()) << tolerance;
  }
  EXPECT_EQ(MascotFullscreenWindowFrameResolver::create(-0.5).error(),
            MascotFullscreenWindowFrameResolverConfigurationError(
                MascotFullscreenWindowFrameResolverConfigurationError::invalidEdgeTolerance{-0.5}));
  EXPECT_TRUE(MascotFullscreenWindowFrameResolver::create(0).has_value());
}

TEST(MascotFullscreenWindowFrameSignature, IgnoresPositionButNotMembership) {
  const OnScreenWindowCandidate bar = window(2, {100, 172, 800, 28});
  const auto moved = [](OnScreenWindowCandidate candidate) {
    candidate.frame.rect.x += 300;
    candidate.frame.rect.y += 50;
    return candidate;
  };
  const auto signatureOf = [](const std::vector<OnScreenWindowCandidate>& candidates) {
    return signature(kResolver.resolve(candidates.back(), orderOf(candidates), kReferenceMaxY));
  };
  EXPECT_EQ(signatureOf({bar, kSeed}), signatureOf({moved(bar), moved(kSeed)}));
  EXPECT_NE(signatureOf({bar, kSeed}), signatureOf({kSeed}));
  EXPECT_EQ(signatureOf({window(2, {100, 172, 800, 28}), window(3, {100, 172, 800, 28}), kSeed}),
            signatureOf({window(2, {400, 222, 800, 28}), window(3, {400, 222, 800, 28}), moved(kSeed)}))
      << "an ambiguity keeps its signature wherever it is met";
  EXPECT_EQ(signatureOf({window(2, {100, 172, 800, 28}), window(3, {100, 172, 800, 28}), kSeed}),
            MascotFullscreenWindowFrameSignature(MascotFullscreenWindowFrameSignature::unavailable{
                MascotFullscreenWindowFrameFailureSignature::ambiguousUpperSurface{{{2, kProcess}, {3, kProcess}}}}));
  EXPECT_EQ(signatureOf({kSeed}),
            MascotFullscreenWindowFrameSignature(MascotFullscreenWindowFrameSignature::resolved{{kSeed.identity}, {}}));
}

}  // namespace mascot_fullscreen_window_frame_test
}  // namespace wayfern
