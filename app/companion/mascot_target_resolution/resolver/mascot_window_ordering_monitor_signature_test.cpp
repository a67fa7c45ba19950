#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor_signature.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_test_host.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern {
namespace {

using Host = testing::RecordingResolverHost;

constexpr std::int32_t kOther = 100;
constexpr std::int32_t kExcluded = 666;
constexpr std::uint32_t kHomeWindow = 70;
constexpr std::uint32_t kCompanionPanel = 71;
constexpr std::uint32_t kMascotOverlay = 72;
constexpr std::uint32_t kUnknownOwnWindow = 73;

OnScreenWindowCandidate window(std::uint32_t windowID, std::int32_t processID, double width = 800, double height = 600,
                               bool onScreen = true, double alpha = 1, int layer = 0) {
  return {{windowID, processID}, 0, {{10, 20, width, height}, WindowCoordinateSpace::windowServerGlobalTopLeft},
          layer, onScreen, alpha};
}

struct SignatureCase {
  std::string name;
  OnScreenWindowCandidate candidate;
  bool kept = false;
};

TEST(MascotVisualOrderSignatureTest, OnlyWindowsThatCouldCarryTheMascotCount) {
  const std::vector<SignatureCase> cases{
      {"an ordinary window of another application", window(1, kOther), true},
      {"a window of an excluded process", window(2, kExcluded), false},
      {"our home window", window(kHomeWindow, Host::kOwnProcessID), true},
      {"our companion panel", window(kCompanionPanel, Host::kOwnProcessID), false},
      {"our mascot overlay", window(kMascotOverlay, Host::kOwnProcessID), false},
      {"one of our windows the application does not know", window(kUnknownOwnWindow, Host::kOwnProcessID), false},
      {"off screen", window(3, kOther, 800, 600, false), false},
      {"fully transparent", window(4, kOther, 800, 600, true, 0), false},
      {"barely visible", window(5, kOther, 800, 600, true, 0.01), true},
      {"without height", window(6, kOther, 800, 0), false},
      {"narrower than the minimum", window(7, kOther, 276.9), false},
      {"exactly the minimum width", window(8, kOther, Host::kMinimumTargetWidth), true},
      {"a negative width of enough magnitude", window(9, kOther, -800), true},
      {"on another layer", window(10, kOther, 800, 600, true, 1, 101), true},
  };
  foundation::VirtualClock clock;
  Host host(clock);
  host.configuration().excludedProcessIDs = {kExcluded};
  host.ownWindows().add(kHomeWindow, std::nullopt);
  host.ownWindows().add(kCompanionPanel, MascotOwnedAttachedSurfaceKind::companion);
  host.ownWindows().add(kMascotOverlay, MascotOwnedAttachedSurfaceKind::mascotOverlay);
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const OnScreenWindowOrderSnapshot snapshot{{testCase.candidate}, Host::evidence(WindowEvidenceSource::windowServer)};
    const auto signature = visualOrderSignature(snapshot, host.eligibilityConfiguration(), host.ownWindows());
    EXPECT_EQ(signature, testCase.kept ? std::vector<WindowIdentity>{testCase.candidate.identity}
                                       : std::vector<WindowIdentity>{});
  }
}

TEST(MascotVisualOrderSignatureTest, TheSignatureKeepsTheFrontToBackOrderAndTwoDifferOnlyByIdentitiesAndOrder) {
  foundation::VirtualClock clock;
  Host host(clock);
  auto signatureOf = [&](std::vector<OnScreenWindowCandidate> candidates) {
    return visualOrderSignature({std::move(candidates), Host::evidence(WindowEvidenceSource::windowServer)},
                                host.eligibilityConfiguration(), host.ownWindows());
  };
  const auto front = signatureOf({window(1, kOther), window(2, 200, 40), window(3, 300)});
  EXPECT_EQ(front, (std::vector<WindowIdentity>{{1, kOther}, {3, 300}}));
  // Moved and resized, the same windows in the same order: equal.
  auto moved = window(1, kOther, 1200, 900);
  moved.frame.rect.x = 500;
  EXPECT_EQ(signatureOf({moved, window(3, 300)}), front);
  EXPECT_NE(signatureOf({window(3, 300), window(1, kOther)}), front);
  // The same window number in another process is another window.
  EXPECT_NE(signatureOf({window(1, 101), window(3, 300)}), front);
}

}  // namespace
}  // namespace wayfern
