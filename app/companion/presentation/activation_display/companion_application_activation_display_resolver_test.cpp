// The activation display resolver against a scripted desktop: which window of the on-screen order it
// picks, on which display it places it, and what it answers when it cannot.
#include "app/companion/presentation/activation_display/companion_application_activation_display_resolver.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/presentation/activation_display/testing/scripted_activation_display_desktop.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace wayfern {
namespace companion_activation_display_resolver_tests {

using namespace companion_activation_display_testing;
using Failure = CompanionApplicationActivationDisplayResolutionFailure;
using Reading = CompanionApplicationActivationDisplayReading;
using Reason = CompanionApplicationActivationDisplayUnavailableReason;

constexpr std::int32_t kProcess = 700;
constexpr std::int32_t kOtherProcess = 701;
constexpr int kNormalLayer = 0;
constexpr int kFloatingLayer = 3;
const WindowIdentity kWindow{41, kProcess};
const WindowIdentity kSecondWindow{42, kProcess};
const WindowIdentity kOtherWindow{51, kOtherProcess};

// Top-left frames: 300 high at y 100, so 500 to 800 in bottom-left terms, on both displays' height.
constexpr GeometryRect kOnPrimary{100, 100, 400, 300};
constexpr GeometryRect kOnSecond{1600, 100, 400, 300};

OnScreenWindowCandidate transparent(OnScreenWindowCandidate candidate) {
  candidate.alpha = 0;
  return candidate;
}
OnScreenWindowCandidate onLayer(OnScreenWindowCandidate candidate, int layer) {
  candidate.layer = layer;
  return candidate;
}
OnScreenWindowCandidate offScreen(OnScreenWindowCandidate candidate) {
  candidate.isOnScreen = false;
  return candidate;
}

Reading available(std::uint32_t displayID) {
  return Reading::available{displayID, ScriptedActivationDisplayDesktop::orderEvidence()};
}
Reading unavailable(Reason reason) {
  return Reading::unavailable{std::move(reason), ScriptedActivationDisplayDesktop::orderEvidence()};
}

class CompanionApplicationActivationDisplayResolverTest : public ::testing::Test {
 protected:
  // The window's display when `window` is given, the process's otherwise.
  CompanionApplicationActivationDisplayResolution resolve(std::optional<WindowIdentity> window,
                                                          std::int32_t processID = kProcess) {
    auto answer =
        foundation::testing::futureOfAwaitable(io_.get_executor(), window ? resolver_.resolveWindowDisplay(*window)
                                                                          : resolver_.resolveProcessDisplay(processID));
    return foundation::testing::waitOnIoContext(io_, std::move(answer), foundation::testing::kWaitLimit, "the resolver");
  }

  boost::asio::io_context io_;
  std::shared_ptr<ScriptedActivationDisplayDesktop> desktop_ = std::make_shared<ScriptedActivationDisplayDesktop>();
  CompanionApplicationActivationDisplayResolver resolver_{desktop_, desktop_, kNormalLayer};
};

TEST_F(CompanionApplicationActivationDisplayResolverTest, TakesTheFrontmostEligibleWindowAndTheDisplayHoldingMostOfIt) {
  struct Case {
    std::string name;
    std::vector<OnScreenWindowCandidate> windows;
    std::optional<WindowIdentity> window;  // none: resolve by process
    CompanionApplicationActivationDisplayResolution expected;
  };
  const Case cases[] = {
      {"the process's front window wins over one further back",
       {windowAt(kOtherWindow, kOnPrimary), windowAt(kSecondWindow, kOnSecond), windowAt(kWindow, kOnPrimary)},
       std::nullopt,
       available(2)},
      {"transparent, floating and hidden windows are passed over",
       {transparent(windowAt(kSecondWindow, kOnSecond)), onLayer(windowAt(kSecondWindow, kOnSecond), kFloatingLayer),
        offScreen(windowAt(kSecondWindow, kOnSecond)), windowAt(kWindow, kOnPrimary)},
       std::nullopt,
       available(1)},
      {"only transparent or floating windows: none is eligible",
       {transparent(windowAt(kWindow, kOnPrimary)), onLayer(windowAt(kSecondWindow, kOnSecond), kFloatingLayer),
        windowAt(kOtherWindow, kOnPrimary)},
       std::nullopt,
       unavailable(Reason::noEligibleWindow{kProcess})},
      {"a window spanning both displays is on the one with the larger part",
       {windowAt(kWindow, {1340, 100, 400, 300})},
       std::nullopt,
       available(2)},
      {"the same window, shifted left, is on the primary display",
       {windowAt(kWindow, {1140, 100, 400, 300})},
       std::nullopt,
       available(1)},
      {"a given window is found behind a front window of its own process",
       {windowAt(kSecondWindow, kOnPrimary), windowAt(kWindow, kOnSecond)},
       kWindow,
       available(2)},
      {"a window of the given number but of another process is not the window asked for",
       {windowAt({kWindow.windowID, kOtherProcess}, kOnPrimary)},
       kWindow,
       unavailable(Reason::windowNotEligible{kWindow})},
      {"a given window that is transparent is not eligible",
       {transparent(windowAt(kWindow, kOnPrimary))},
       kWindow,
       unavailable(Reason::windowNotEligible{kWindow})},
      {"a window outside every display has no display",
       {windowAt(kWindow, {5000, 100, 400, 300})},
       std::nullopt,
       std::unexpected(Failure::geometry(WindowGeometryNormalizationError::displaySelectionFailed{
           DisplaySelectionError::frameOutsideDisplays{{{5000, 500, 400, 300}}}}))},
      {"a window with a frame of no width cannot be placed",
       {windowAt(kWindow, {100, 100, 0, 300})},
       kWindow,
       std::unexpected(Failure::geometry(WindowGeometryNormalizationError::nonPositiveFrameSize{
           {{100, 100, 0, 300}, WindowCoordinateSpace::windowServerGlobalTopLeft}}))},
  };
  for (const auto& testCase : cases) {
    desktop_->setWindows(testCase.windows);
    EXPECT_EQ(resolve(testCase.window), testCase.expected) << testCase.name;
  }
}

TEST_F(CompanionApplicationActivationDisplayResolverTest, AsksForAFreshOrderEveryTimeAndCitesIt) {
  desktop_->setWindows({windowAt(kWindow, kOnPrimary)});
  ASSERT_EQ(resolve(std::nullopt), available(1));
  const auto newer = wayfern::testing::evidenceOf(WindowEvidenceSource::windowServer);
  desktop_->setWindows({windowAt(kWindow, kOnSecond)}, newer);
  EXPECT_EQ(resolve(kWindow), Reading(Reading::available{2, newer}));
  EXPECT_EQ(resolve(std::nullopt, kOtherProcess),
            Reading(Reading::unavailable{Reason::noEligibleWindow{kOtherProcess}, newer}));
  ASSERT_EQ(desktop_->orderQueries().size(), 3u);
  for (const auto& query : desktop_->orderQueries()) EXPECT_TRUE(query.requiresFreshQuery);
}

TEST_F(CompanionApplicationActivationDisplayResolverTest, FailuresOfTheOrderAndOfTheTopologyAreThrownInThatOrder) {
  const auto queryFailure = OnScreenWindowOrderingFailure::queryUnavailable{};
  desktop_->failOrder(queryFailure);
  desktop_->setTopology(std::unexpected(DisplayTopologyError::noDisplays{}));
  EXPECT_EQ(resolve(std::nullopt), std::unexpected(Failure::windowOrder(queryFailure)));
  EXPECT_EQ(desktop_->topologyReads(), 0) << "the topology is read only for an eligible window";

  desktop_->setWindows({windowAt(kOtherWindow, kOnPrimary)});
  EXPECT_EQ(resolve(std::nullopt), unavailable(Reason::noEligibleWindow{kProcess}));
  EXPECT_EQ(desktop_->topologyReads(), 0);

  desktop_->setWindows({windowAt(kWindow, kOnPrimary)});
  EXPECT_EQ(resolve(std::nullopt), std::unexpected(Failure::topology(DisplayTopologyError::noDisplays{})));
}

TEST_F(CompanionApplicationActivationDisplayResolverTest, RefusesADisplayWhoseOwnGeometryIsInvalid) {
  // The provider validates its topology; a resolver handed a display whose visible frame leaves its frame
  // says so rather than naming that display.
  auto topology = twoDisplayTopology();
  topology.displays[1].visibleFrame = {{1440, 0, 1280, 2000}};
  desktop_->setTopology(topology);
  desktop_->setWindows({windowAt(kWindow, kOnSecond)});
  EXPECT_EQ(resolve(std::nullopt),
            std::unexpected(Failure::geometry(WindowGeometryNormalizationError::visibleFrameOutsideDisplay{2})));
  const double infinity = std::numeric_limits<double>::infinity();
  desktop_->setTopology(twoDisplayTopology());
  desktop_->setWindows({windowAt(kWindow, {infinity, 100, 400, 300})});
  EXPECT_EQ(resolve(std::nullopt),
            std::unexpected(Failure::geometry(WindowGeometryNormalizationError::nonFiniteFrame{
                {{infinity, 100, 400, 300}, WindowCoordinateSpace::windowServerGlobalTopLeft}})));
}

}  // namespace companion_activation_display_resolver_tests
}  // namespace wayfern
