// The home window selector over a scripted desktop and a scripted classification source: which window of
// the on-screen order it picks, why it passes over the ones in front, and which failures end it at once.
#include "app/companion/entry_points/home_companion_window_selector.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/eligibility/testing/scripted_standard_control_source.hpp"
#include "app/companion/presentation/activation_display/testing/scripted_activation_display_desktop.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace wayfern {
namespace home_companion_window_selector_tests {

using namespace companion_activation_display_testing;
using Basic = HomeCompanionWindowBasicIneligibilityReason;
using Reason = HomeCompanionWindowIneligibilityReason;
using Failure = HomeCompanionWindowSelectionFailure;
using Outcome = WindowStandardControlClassificationOutcome;
using wayfern::testing::ScriptedStandardControlSource;

constexpr std::int32_t kOwnProcess = 100;
const WindowIdentity kOwn{10, kOwnProcess};
const WindowIdentity kFirst{21, 201};
const WindowIdentity kSecond{22, 202};
const WindowIdentity kThird{23, 203};

// Top-left frames on the primary display (1440 x 900).
constexpr GeometryRect kOnPrimary{100, 100, 800, 500};

OnScreenWindowCandidate with(OnScreenWindowCandidate candidate, auto change) {
  change(candidate);
  return candidate;
}

HomeCompanionWindowRejection rejected(const OnScreenWindowCandidate& candidate, int orderIndex, Reason reason) {
  return {candidate.identity, orderIndex, std::move(reason)};
}

// A source that answers for another window than the one asked about.
class MisdirectedControlSource final : public WindowStandardControlClassificationSource {
 public:
  explicit MisdirectedControlSource(WindowIdentity answeredFor) : answeredFor_(answeredFor) {}
  boost::asio::awaitable<WindowStandardControlClassification> classify(WindowIdentity) override {
    co_return WindowStandardControlClassification{answeredFor_, ScriptedStandardControlSource::allControls(), {}};
  }

 private:
  WindowIdentity answeredFor_;
};

class HomeCompanionWindowSelectorTest : public ::testing::Test {
 protected:
  HomeCompanionWindowSelectionResult select(
      std::shared_ptr<WindowStandardControlClassificationSource> source = nullptr) {
    HomeCompanionWindowSelector selector(desktop_, desktop_, source ? source : controls_, {kOwnProcess, 320});
    auto answer = foundation::testing::futureOfAwaitable(io_.get_executor(), selector.selectWindow());
    return foundation::testing::waitOnIoContext(io_, std::move(answer), foundation::testing::kWaitLimit, "the selector");
  }
  // The chosen window's identity with the rejections before it, or the failure.
  static std::expected<std::pair<WindowIdentity, std::vector<HomeCompanionWindowRejection>>, Failure> choiceOf(
      const HomeCompanionWindowSelectionResult& result) {
    if (!result) return std::unexpected(result.error());
    return std::pair{result->identity, result->precedingRejections};
  }

  boost::asio::io_context io_;
  std::shared_ptr<ScriptedActivationDisplayDesktop> desktop_ = std::make_shared<ScriptedActivationDisplayDesktop>();
  std::shared_ptr<ScriptedStandardControlSource> controls_ = std::make_shared<ScriptedStandardControlSource>();
};

TEST_F(HomeCompanionWindowSelectorTest, TheFrontmostEligibleWindowWinsAndTheOnesInFrontSayWhy) {
  const auto first = windowAt(kFirst, kOnPrimary);
  const auto second = windowAt(kSecond, kOnPrimary);
  const auto third = windowAt(kThird, kOnPrimary);
  const auto own = windowAt(kOwn, kOnPrimary);
  struct Case {
    std::string name;
    std::vector<OnScreenWindowCandidate> windows;
    std::vector<std::pair<WindowIdentity, Outcome>> outcomes;  // all controls unless set
    std::expected<std::pair<WindowIdentity, std::vector<HomeCompanionWindowRejection>>, Failure> expected;
  };
  const auto narrow = [](double width) { return [width](OnScreenWindowCandidate& c) { c.frame.rect.width = width; }; };
  const Case cases[] = {
      {"this application's windows come first, even transparent or off screen",
       {with(own, [](auto& c) { c.alpha = 0; }), with(own, [](auto& c) { c.isOnScreen = false; }), first},
       {},
       std::pair{kFirst, std::vector{rejected(own, 0, Reason::basic{Basic::ownedProcess{kOwnProcess}}),
                                     rejected(own, 1, Reason::basic{Basic::ownedProcess{kOwnProcess}})}}},
      {"off screen, then transparent at alpha 0, then empty bounds",
       {with(first,
             [](auto& c) {
               c.isOnScreen = false;
               c.alpha = 0;
             }),
        with(second, [](auto& c) { c.alpha = 0; }), with(third, [](auto& c) { c.frame.rect.height = 0; }), first},
       {},
       std::pair{kFirst, std::vector{rejected(first, 0, Reason::basic{Basic::notOrderedOnScreen{}}),
                                     rejected(second, 1, Reason::basic{Basic::transparent{0}}),
                                     rejected(third, 2, Reason::basic{Basic::emptyBounds{800, 0}})}}},
      {"319 points is too narrow, 320 is wide enough",
       {with(first, narrow(319)), with(second, narrow(320))},
       {},
       std::pair{kSecond, std::vector{rejected(first, 0, Reason::basic{Basic::narrowerThanMinimum{319, 320}})}}},
      {"a window touching a display only along its edge is outside, one half on it is not",
       {windowAt(kFirst, {-800, 100, 800, 500}), windowAt(kSecond, {-400, 100, 800, 500})},
       {},
       std::pair{kSecond, std::vector{rejected(windowAt(kFirst, {}), 0, Reason::outsideDisplays{})}}},
      {"no standard controls, no answer, no top-level window: the next one behind is tried",
       {first, second, third, windowAt({24, 204}, kOnPrimary)},
       {{kFirst, Outcome::controls{}},
        {kSecond, Outcome::unavailable{AccessibilityObservationFailure::permissionDenied{}}},
        {kThird, Outcome::notAccessibilityTopLevelWindow{}}},
       std::pair{WindowIdentity{24, 204},
                 std::vector{rejected(first, 0, Reason::missingStandardWindowControls{}),
                             rejected(second, 1,
                                      Reason::standardWindowControlClassificationUnavailable{
                                          AccessibilityObservationFailure::permissionDenied{}}),
                             rejected(third, 2, Reason::notAccessibilityTopLevelWindow{})}}},
      {"one control is enough",
       {first},
       {{kFirst, Outcome::controls{{WindowStandardControl::close}}}},
       std::pair{kFirst, std::vector<HomeCompanionWindowRejection>{}}},
      {"an empty order has no window and no rejection", {}, {}, std::unexpected(Failure::noEligibleExternalWindow({}))},
      {"every window rejected: all of them, in order",
       {own, with(first, narrow(100))},
       {},
       std::unexpected(Failure::noEligibleExternalWindow(
           {rejected(own, 0, Reason::basic{Basic::ownedProcess{kOwnProcess}}),
            rejected(first, 1, Reason::basic{Basic::narrowerThanMinimum{100, 320}})}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controls_ = std::make_shared<ScriptedStandardControlSource>();
    for (const auto& [identity, outcome] : c.outcomes) controls_->setOutcome(identity, outcome);
    desktop_->setWindows(c.windows);
    EXPECT_EQ(choiceOf(select()), c.expected);
  }
}

TEST_F(HomeCompanionWindowSelectorTest, AsksAFreshOrderAndClassifiesOnlyTheSurvivorsOfTheCheapChecksUpToTheChoice) {
  desktop_->setWindows({with(windowAt(kFirst, kOnPrimary), [](auto& c) { c.alpha = 0; }),
                        windowAt(kSecond, {-900, 100, 800, 500}), windowAt(kThird, kOnPrimary),
                        windowAt({24, 204}, kOnPrimary)});
  const auto selection = select();
  ASSERT_TRUE(selection) << selection.error().code();
  EXPECT_EQ(selection->identity, kThird);
  EXPECT_EQ(selection->orderIndex, 2);
  EXPECT_EQ(selection->orderingEvidence, ScriptedActivationDisplayDesktop::orderEvidence());
  EXPECT_EQ(selection->classificationEvidence.source, WindowEvidenceSource::accessibility);
  ASSERT_EQ(desktop_->orderQueries().size(), 1u);
  EXPECT_TRUE(desktop_->orderQueries()[0].requiresFreshQuery);
  EXPECT_EQ(controls_->callCount(kThird), 1);
  EXPECT_EQ(controls_->totalCallCount(), 1) << "a window failing a cheap check, or behind the choice, was classified";
}

TEST_F(HomeCompanionWindowSelectorTest, TopLeftFramesAreFlippedAboutTheReferenceBeforeTheyMeetTheDisplays) {
  // A window at y 100, 400 high, under a reference of 1080 spans 580 to 980 bottom-left: it shares the
  // strip from 979 and only touches the one ending at 580. Unflipped it would do the opposite.
  const auto displayAt = [](double y) {
    return DesktopTopology{{1, 1080}, {wayfern::testing::display(1, {0, y, 1920, 101})}};
  };
  const auto window = windowAt(kFirst, {0, 100, 600, 400});
  auto bottomLeft = window;
  bottomLeft.frame.coordinateSpace = WindowCoordinateSpace::appKitGlobalBottomLeft;
  struct Case {
    std::string name;
    OnScreenWindowCandidate window;
    double displayY;
    bool onDisplay;
  };
  const Case cases[] = {{"a top-left frame meets the strip from 979", window, 979, true},
                        {"a top-left frame only touches the strip ending at 580", window, 479, false},
                        {"a bottom-left frame stays as it is", bottomLeft, 479, true},
                        {"a bottom-left frame stays as it is", bottomLeft, 979, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop_->setTopology(displayAt(c.displayY));
    desktop_->setWindows({c.window});
    const auto result = select();
    EXPECT_EQ(result.has_value(), c.onDisplay);
    if (!c.onDisplay) {
      EXPECT_EQ(result.error(), Failure::noEligibleExternalWindow({rejected(c.window, 0, Reason::outsideDisplays{})}));
    }
  }
}

TEST_F(HomeCompanionWindowSelectorTest, AFailedQueryTopologyFrameOrClassificationEndsTheSelectionAtOnce) {
  // Infinite rather than NaN, so that the failures carrying it compare equal.
  const double infinite = std::numeric_limits<double>::infinity();
  const auto broken = windowAt(kFirst, {infinite, 100, 800, 500});
  struct Case {
    std::string name;
    std::function<void(ScriptedActivationDisplayDesktop&)> arrange;
    std::shared_ptr<WindowStandardControlClassificationSource> source;
    Failure expected;
  };
  const Case cases[] = {
      {"the order query fails",
       [](auto& desktop) { desktop.failOrder(OnScreenWindowOrderingFailure::queryUnavailable{}); }, nullptr,
       Failure::windowOrdering(OnScreenWindowOrderingFailure::queryUnavailable{})},
      {"the topology cannot be read, even without a window",
       [](auto& desktop) {
         desktop.setWindows({});
         desktop.setTopology(std::unexpected(DisplayTopologyError::noDisplays{}));
       },
       nullptr, Failure::desktopTopology(DisplayTopologyError::noDisplays{})},
      {"a frame that cannot be normalised, though a window behind it would do",
       [&](auto& desktop) {
         desktop.setWindows({broken, windowAt(kSecond, kOnPrimary)});
       },
       nullptr, Failure::geometry(kFirst, WindowGeometryNormalizationError::nonFiniteFrame{broken.frame})},
      {"a reference that is not finite",
       [&](auto& desktop) {
         desktop.setWindows({windowAt(kFirst, kOnPrimary)});
         desktop.setTopology(DesktopTopology{{1, infinite}, twoDisplayTopology().displays});
       },
       nullptr, Failure::geometry(kFirst, WindowGeometryNormalizationError::invalidCoordinateReference{infinite})},
      {"the classification answers for another window",
       [](auto& desktop) {
         desktop.setWindows({windowAt(kFirst, kOnPrimary), windowAt(kSecond, kOnPrimary)});
       },
       std::make_shared<MisdirectedControlSource>(kSecond), Failure::classificationIdentityMismatch(kFirst, kSecond)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop_ = std::make_shared<ScriptedActivationDisplayDesktop>();
    c.arrange(*desktop_);
    const auto result = select(c.source);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.expected);
  }
}

}  // namespace home_companion_window_selector_tests
}  // namespace wayfern
