#include "app/companion/model/presentation/companion_desktop_reassertion_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace wayfern {
namespace companion_desktop_reassertion_rules_test {

constexpr std::int32_t kOwnProcess = 4242;
constexpr std::int32_t kTargetProcess = 900;
constexpr WindowIdentity kTarget{10, kTargetProcess};
constexpr std::uint32_t kPanelNumber = 11;

OnScreenWindowCandidate window(WindowIdentity identity, int orderIndex, GeometryRect rect, int layer = 0) {
  return {identity, orderIndex, {rect, WindowCoordinateSpace::windowServerGlobalTopLeft}, layer, true, 1};
}

// Front to back: another window of the user's, the panel beside the target, the target.
OnScreenWindowOrderSnapshot snapshotWithCover(OnScreenWindowCandidate cover) {
  OnScreenWindowOrderSnapshot snapshot;
  snapshot.candidates = {cover, window({kPanelNumber, kOwnProcess}, 1, {900, 100, 390, 600}, 101),
                         window(kTarget, 2, {100, 100, 800, 600})};
  return snapshot;
}

TEST(CompanionDesktopReassertionRules, LocatesPanelAndTargetOrNamesWhatIsMissing) {
  const auto snapshot = snapshotWithCover(window({30, 77}, 0, {0, 0, 50, 50}));
  struct Case {
    const char* name;
    std::int64_t panelNumber;
    std::int32_t ownProcess;
    WindowIdentity target;
    std::optional<CompanionWindowOrderingFailure> failure;
  };
  const Case cases[] = {
      {"both listed", kPanelNumber, kOwnProcess, kTarget, std::nullopt},
      {"a panel without a window", 0, kOwnProcess, kTarget, CompanionWindowOrderingFailure::invalidPanelWindowID{0}},
      {"a negative window number", -5, kOwnProcess, kTarget, CompanionWindowOrderingFailure::invalidPanelWindowID{-5}},
      {"a number no window can have", 1ll << 32, kOwnProcess, kTarget,
       CompanionWindowOrderingFailure::invalidPanelWindowID{1ll << 32}},
      {"the panel's number owned by another process", kPanelNumber, 1, kTarget,
       CompanionWindowOrderingFailure::panelMissing{{kPanelNumber, 1}}},
      {"the panel ordered out", 12, kOwnProcess, kTarget, CompanionWindowOrderingFailure::panelMissing{{12, kOwnProcess}}},
      {"the target gone", kPanelNumber, kOwnProcess, {10, 901},
       CompanionWindowOrderingFailure::targetMissing{{10, 901}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto places = locateInWindowOrder(snapshot, c.panelNumber, c.ownProcess, c.target);
    if (c.failure) {
      ASSERT_FALSE(places);
      EXPECT_EQ(places.error(), *c.failure);
    } else {
      ASSERT_TRUE(places);
      EXPECT_EQ(places->panel, snapshot.candidates[1]);
      EXPECT_EQ(places->target, snapshot.candidates[2]);
    }
  }
}

TEST(CompanionDesktopReassertionRules, CountsOnlyOrdinaryWindowsInFrontAsCoveringAnActiveTarget) {
  using State = CompanionTargetApplicationState;
  const auto overTarget = window({30, 77}, 0, {300, 300, 200, 200});
  const auto overPanel = window({30, 77}, 0, {1000, 200, 50, 50});
  const auto elsewhere = window({30, 77}, 0, {1400, 900, 50, 50});
  const std::set<std::uint32_t> listed{30, 40};
  const std::set<std::uint32_t> unlisted{40};
  struct Case {
    const char* name;
    State state;
    bool current;
    OnScreenWindowCandidate cover;
    std::optional<std::set<std::uint32_t>> ordinary;  // none: the list cannot be read
    std::expected<bool, CompanionWindowOrderingFailure> occluded;
    bool readsList;
  };
  const Case cases[] = {
      {"an ordinary window over the target", State::active, false, overTarget, listed, true, true},
      {"an ordinary window over the panel only", State::active, false, overPanel, listed, true, true},
      {"a covering window of no desktop, an overlay", State::active, true, overTarget, unlisted, false, true},
      {"nothing covering: the list is not read", State::active, true, elsewhere, std::nullopt, false, false},
      {"a covering window when the list cannot be read", State::active, false, overTarget, std::nullopt,
       std::unexpected(CompanionWindowOrderingFailure::ordinaryWindowClassificationUnavailable{}), true},
      {"an inactive target keeps being covered", State::inactive, true, elsewhere, std::nullopt, true, false},
      {"an inactive target keeps being uncovered", State::inactive, false, overTarget, listed, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto snapshot = snapshotWithCover(c.cover);
    const auto places = locateInWindowOrder(snapshot, kPanelNumber, kOwnProcess, kTarget);
    ASSERT_TRUE(places);
    int reads = 0;
    const auto occluded = targetOcclusionAfter(c.state, c.current, *places, snapshot, [&] {
      ++reads;
      return c.ordinary;
    });
    EXPECT_EQ(occluded, c.occluded);
    EXPECT_EQ(reads, c.readsList ? 1 : 0);
  }
}

TEST(CompanionDesktopReassertionRules, FloatsOnlyOverAnActiveUncoveredTargetAndReordersAtTheNormalLevel) {
  using State = CompanionTargetApplicationState;
  EXPECT_EQ(expectedDesktopPanelLevel(State::active, false), platform::kFloatingWindowLevel);
  EXPECT_EQ(expectedDesktopPanelLevel(State::active, true), platform::kNormalWindowLevel);
  EXPECT_EQ(expectedDesktopPanelLevel(State::inactive, false), platform::kNormalWindowLevel);
  EXPECT_EQ(expectedDesktopPanelLevel(State::inactive, true), platform::kNormalWindowLevel);

  const auto adjacent = *locateInWindowOrder(snapshotWithCover(window({30, 77}, 0, {})), kPanelNumber, kOwnProcess, kTarget);
  auto apart = adjacent;
  apart.target.orderIndex = 3;
  constexpr std::int64_t normal = platform::kNormalWindowLevel;
  constexpr std::int64_t floating = platform::kFloatingWindowLevel;
  struct Case {
    const char* name;
    std::int64_t before;
    std::int64_t expected;
    CompanionWindowOrderPlaces places;
    CompanionDesktopOrderStep step;
  };
  const Case cases[] = {
      {"dropping to normal reorders even when adjacent", floating, normal, adjacent, {true, true}},
      {"rising to floating does not reorder", normal, floating, apart, {true, false}},
      {"leaving the screen-saver level for floating", 1000, floating, apart, {true, false}},
      {"normal and directly in front: nothing", normal, normal, adjacent, {false, false}},
      {"normal with a window between: reorder", normal, normal, apart, {false, true}},
      {"floating stays floating wherever it stands", floating, floating, apart, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decideDesktopOrderStep(c.before, c.expected, c.places), c.step);
  }
}

}  // namespace companion_desktop_reassertion_rules_test
}  // namespace wayfern
