// Window feedback after program actions, over the simulated desktop and simulated accessibility on the
// virtual clock: an action that opens a dialog, one with no effect, and the sampling rules around them.
#include "app/computer_use/observation/feedback/program_action_window_observations.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <future>
#include <map>
#include <mutex>
#include <unordered_set>

#include "app/computer_use/observation/shared/testing/observation_test_loop.hpp"
#include "app/computer_use/program_host/computer_program_action_window_observations.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kFeedbackTarget = 4242;
constexpr std::int32_t kFeedbackOther = 5151;
constexpr std::uint32_t kFeedbackMainWindow = 17;
constexpr std::uint32_t kFeedbackDialog = 18;
constexpr std::uint32_t kFeedbackOtherWindow = 30;
const platform::ProcessInstanceIdentity kFeedbackTargetInstance{kFeedbackTarget, 900, 12};
const MacOSComputerProgramWindowBinding kFeedbackBinding{kFeedbackMainWindow, kFeedbackTargetInstance};

// A target application with its main window in front and focused, and a window of another application.
class FeedbackWorld : public testing::ObservationTestLoop {
 public:
  FeedbackWorld() {
    setProcess(kFeedbackTargetInstance);
    desktop.addWindow({.windowID = kFeedbackOtherWindow, .ownerProcessID = kFeedbackOther, .bounds = {500, 0, 300, 200}, .spaces = {1}});
    desktop.addWindow({.windowID = kFeedbackMainWindow, .ownerProcessID = kFeedbackTarget, .bounds = {0, 0, 400, 300}, .spaces = {1}});
    desktop.setFrontmostApplication(kFeedbackTarget);
    application = accessibility.addApplication(kFeedbackTarget);
    accessibility.addApplication(kFeedbackOther);
    focusWindow(kFeedbackMainWindow);
  }

  void focusWindow(std::uint32_t windowID) {
    const auto element = accessibility.addWindowElement(kFeedbackTarget, windowID);
    accessibility.setAttribute(application, "AXFocusedWindow", platform::AccessibilityValue::element(element));
    accessibility.setAttributeError(application, "AXFocusedUIElement", platform::AccessibilityError::noValue);
  }

  // What clicking a button that opens a modal dialog does.
  void openDialog() {
    desktop.addWindow({.windowID = kFeedbackDialog, .ownerProcessID = kFeedbackTarget, .bounds = {100, 80, 200, 120}});
    focusWindow(kFeedbackDialog);
  }

  template <typename T>
  T drive(std::future<T>& future) {
    return driver.drive(future);
  }


  MacOSComputerProgramActionWindowSnapshot capture() {
    auto capturing = boost::asio::co_spawn(io, MacOSComputerProgramActionWindowSnapshot::capture(parts, kFeedbackTarget),
                                           boost::asio::use_future);
    return drive(capturing);
  }

  foundation::Json observe(const MacOSComputerProgramActionWindowSnapshot& baseline,
                         ComputerActionWindowPhase phase = ComputerActionWindowPhase::afterAction) {
    auto observing = boost::asio::co_spawn(io, MacOSComputerProgramActionWindowObservations::observe(parts, kFeedbackBinding, baseline, phase),
                                           boost::asio::use_future);
    return drive(observing);
  }

  // The feedback of one action: baseline, the action, then the observation.
  foundation::Json act(const std::function<void()>& action, ComputerActionWindowPhase phase = ComputerActionWindowPhase::afterAction) {
    const auto baseline = capture();
    action();
    return observe(baseline, phase);
  }

  platform::SimulatedDesktop desktop{&clock};
  platform::SimulatedAccessibility accessibility{&clock, &desktop};
  platform::AccessibilityElement application;
  DesktopActionWindowLists lists{desktop, [](std::int32_t processID) -> std::optional<ComputerActionApplicationFacts> {
                                   if (processID != kFeedbackTarget) return std::nullopt;
                                   return ComputerActionApplicationFacts{"Target", "org.example.Target"};
                                 }};
  MacOSComputerActionWindowObservationParts parts{
      [this] { return std::make_unique<MacOSComputerActionWindowInventoryExecutor>(lists, blocking); },
      [this] { return std::make_unique<MacOSComputerActionFocusObserver>(MacOSComputerActionFocusObserver::Parts{accessibility, desktop, blocking}); },
      clock, identityReader()};
};

const foundation::Json& feedbackMember(const foundation::Json& value, std::string_view name) {
  static const foundation::Json missing;
  const auto* object = value.ifObject();
  const auto* found = object != nullptr ? findMember(*object, name) : nullptr;
  return found != nullptr ? *found : missing;
}

std::string feedbackStatus(const foundation::Json& feedback) {
  const auto* text = feedbackMember(feedback, "actionWindowObservation").findString("status");
  return text != nullptr ? *text : "(none)";
}

std::string feedbackText(const foundation::Json& value) { return foundation::writeJson(value).value_or("?"); }

TEST(ActionWindowFeedbackTest, AClickThatOpensADialogReportsTheNewFocusedWindow) {
  FeedbackWorld world;
  const auto feedback = world.act([&] { world.openDialog(); });
  EXPECT_EQ(feedbackStatus(feedback), "changesObserved") << feedbackText(feedback);
  const auto& candidates = feedbackMember(feedback, "actionWindowCandidates");
  ASSERT_NE(candidates.ifArray(), nullptr) << feedbackText(feedback);
  ASSERT_EQ(candidates.ifArray()->size(), 1u) << feedbackText(feedback);
  const auto& dialog = candidates.ifArray()->front();
  EXPECT_EQ(feedbackText(feedbackMember(dialog, "changes")), R"(["new","activated"])");
  EXPECT_EQ(feedbackMember(dialog, "windowId"), foundation::Json(std::int64_t{kFeedbackDialog}));
  EXPECT_EQ(feedbackMember(dialog, "sameProcess"), foundation::Json(true));
  EXPECT_EQ(feedbackMember(dialog, "metadataState"), foundation::Json("converged"));
  EXPECT_EQ(feedbackMember(dialog, "application"), foundation::Json("Target"));
  EXPECT_EQ(feedbackMember(dialog, "bundleIdentifier"), foundation::Json("org.example.Target"));
  EXPECT_EQ(feedbackText(feedbackMember(dialog, "bounds")), R"({"height":120,"width":200,"x":100,"y":80})");
  EXPECT_EQ(feedbackMember(feedback, "note"), foundation::Json(std::string(ComputerActionWindowFeedbackReport::kChangesNote)));
  const auto& observation = feedbackMember(feedback, "actionWindowObservation");
  EXPECT_EQ(feedbackMember(observation, "phase"), foundation::Json("afterAction"));
  EXPECT_EQ(feedbackMember(observation, "targetWindowId"), foundation::Json(std::int64_t{kFeedbackMainWindow}));
  EXPECT_EQ(feedbackMember(observation, "coverage"), foundation::Json("windowMetadataOnly"));
  EXPECT_EQ(feedbackMember(observation, "taskEffect"), foundation::Json("unverified"));
  // 240 ms, then one resample 120 ms later that found the same windows.
  const auto* elapsed = feedbackMember(observation, "elapsedSinceBaselineMs").ifInteger();
  ASSERT_NE(elapsed, nullptr);
  EXPECT_GE(*elapsed, 360);
  EXPECT_LE(*elapsed, 380);
}

TEST(ActionWindowFeedbackTest, TheProgramsTableOfObservationsTakesTheFeedbackAsItIs) {
  FeedbackWorld world;
  ComputerProgramActionWindowObservations table;
  table.record(world.act([&] { world.openDialog(); }), 1);
  const auto item = table.item();
  ASSERT_TRUE(item);
  const auto shown = foundation::readJson(item->value()).value();
  const auto* rows = shown.find("actionWindowCandidates");
  ASSERT_TRUE(rows != nullptr && rows->ifArray() != nullptr && rows->ifArray()->size() == 1) << item->value();
  EXPECT_EQ(feedbackMember(rows->ifArray()->front(), "windowId"), foundation::Json(std::int64_t{kFeedbackDialog}));
  EXPECT_EQ(feedbackMember(rows->ifArray()->front(), "lastObservedAfterCall"), foundation::Json(std::int64_t{1}));
}

TEST(ActionWindowFeedbackTest, AClickWithNoEffectSaysSoWithoutClaimingAnything) {
  FeedbackWorld world;
  const auto feedback = world.act([] {});
  EXPECT_EQ(feedbackStatus(feedback), "noMetadataChangeObserved") << feedbackText(feedback);
  EXPECT_EQ(feedbackMember(feedback, "note"), foundation::Json(std::string(ComputerActionWindowFeedbackReport::kNoChangeNote)));
  EXPECT_EQ(feedbackMember(feedback, "actionReplayAuthorized"), foundation::Json(false));
  EXPECT_TRUE(feedbackMember(feedback, "actionWindowCandidates").isNull());
}

TEST(ActionWindowFeedbackTest, SamplesAgainOnlyWhileTheWindowListChanges) {
  struct Case {
    std::string name;
    std::function<void(FeedbackWorld&)> action;
    ComputerActionWindowPhase phase = ComputerActionWindowPhase::afterAction;
    std::string status;
    // The changes and metadata state of the first candidate, when there is one.
    std::string changes;
    std::string metadataState;
  };
  const std::vector<Case> cases = {
      {"only the order changed", [](FeedbackWorld& world) { world.desktop.raiseWindow(kFeedbackOtherWindow); },
       ComputerActionWindowPhase::afterAction, "noMetadataChangeObserved", "", ""},
      {"a window that keeps moving",
       [](FeedbackWorld& world) {
         foundation::spawnTask(world.io.get_executor(), [&world]() -> boost::asio::awaitable<void> {
           for (double x = 10;; x += 10) {
             world.desktop.moveWindow(kFeedbackMainWindow, {x, 0});
             co_await world.clock.sleepFor(50ms);
           }
         }, "moving window");
       },
       ComputerActionWindowPhase::afterAction, "changesObserved", R"(["geometry"])", "budgetReached"},
      {"after a later observation", [](FeedbackWorld& world) { world.openDialog(); },
       ComputerActionWindowPhase::afterObservation, "changesObserved", R"(["new","activated"])", "sampledAfterObservation"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    FeedbackWorld world;
    const auto feedback = world.act([&] { testCase.action(world); }, testCase.phase);
    EXPECT_EQ(feedbackStatus(feedback), testCase.status) << feedbackText(feedback);
    if (testCase.changes.empty()) continue;
    const auto* candidates = feedbackMember(feedback, "actionWindowCandidates").ifArray();
    ASSERT_TRUE(candidates != nullptr && !candidates->empty()) << feedbackText(feedback);
    EXPECT_EQ(feedbackText(feedbackMember(candidates->front(), "changes")), testCase.changes);
    if (!testCase.metadataState.empty()) {
      EXPECT_EQ(feedbackMember(candidates->front(), "metadataState"), foundation::Json(testCase.metadataState));
    }
  }
}

TEST(ActionWindowFeedbackTest, FocusMovedToAWindowThatWasThereIsReportedActivated) {
  FeedbackWorld world;
  world.desktop.addWindow({.windowID = kFeedbackDialog, .ownerProcessID = kFeedbackTarget, .bounds = {100, 80, 200, 120}});
  const auto feedback = world.act([&] { world.focusWindow(kFeedbackDialog); });
  EXPECT_EQ(feedbackStatus(feedback), "changesObserved") << feedbackText(feedback);
  const auto* candidates = feedbackMember(feedback, "actionWindowCandidates").ifArray();
  ASSERT_TRUE(candidates != nullptr && candidates->size() == 1) << feedbackText(feedback);
  EXPECT_EQ(feedbackText(feedbackMember(candidates->front(), "changes")), R"(["activated"])");
  EXPECT_EQ(feedbackMember(candidates->front(), "metadataState"), foundation::Json("unchanged"));
}

// The window lists of the world, moving the main window right before the metadata read (the one read
// with titles), as a window that moves after the last sample does.
class MovedBeforeMetadata final : public ComputerActionWindowLists {
 public:
  explicit MovedBeforeMetadata(FeedbackWorld& world) : world_(world) {}
  std::expected<std::vector<MacOSComputerWindowRecord>, ComputerListWindowsFailure> listWindows(bool omitTitles) override {
    if (!omitTitles) world_.desktop.moveWindow(kFeedbackMainWindow, {30, 30});
    return world_.lists.listWindows(omitTitles);
  }
  std::expected<std::unordered_set<std::uint32_t>, ComputerListWindowsFailure> managedWindowNumbers() override {
    return world_.lists.managedWindowNumbers();
  }
  std::optional<ComputerActionApplicationFacts> runningApplication(std::int32_t processID) override {
    return world_.lists.runningApplication(processID);
  }

 private:
  FeedbackWorld& world_;
};

TEST(ActionWindowFeedbackTest, AWindowThatMovedAfterTheLastSampleShowsItsNewerBounds) {
  FeedbackWorld world;
  MovedBeforeMetadata lists(world);
  world.parts.makeInventory = [&] { return std::make_unique<MacOSComputerActionWindowInventoryExecutor>(lists, world.blocking); };
  const auto feedback = world.act([&] { world.desktop.moveWindow(kFeedbackMainWindow, {10, 10}); });
  const auto* candidates = feedbackMember(feedback, "actionWindowCandidates").ifArray();
  ASSERT_TRUE(candidates != nullptr && !candidates->empty()) << feedbackText(feedback);
  const auto& moved = candidates->front();
  EXPECT_EQ(feedbackText(feedbackMember(moved, "changes")), R"(["geometry"])");
  EXPECT_EQ(feedbackMember(moved, "metadataState"), foundation::Json("changedAfterSampling"));
  EXPECT_EQ(feedbackText(feedbackMember(moved, "bounds")), R"({"height":300,"width":400,"x":30,"y":30})");
}

TEST(ActionWindowFeedbackTest, ChangeWordsAndReportOrder) {
  const auto window = [](std::uint32_t number, std::int32_t owner, ComputerQuartzGlobalBounds bounds, bool onScreen,
                         std::optional<std::int64_t> layer) {
    return ComputerActionWindowInventoryWindow{{number, owner}, bounds, onScreen, layer};
  };
  const ComputerActionWindowInventory before{{window(1, kFeedbackTarget, {0, 0, 10, 10}, true, 0),
                                              window(2, kFeedbackTarget, {0, 0, 10, 10}, true, 0),
                                              window(3, kFeedbackOther, {0, 0, 10, 10}, false, 0),
                                              window(4, kFeedbackOther, {0, 0, 10, 10}, true, std::nullopt),
                                              window(5, kFeedbackTarget, {0, 0, 10, 10}, true, 0)}};
  const ComputerActionWindowInventory after{{window(4, kFeedbackOther, {0, 0, 10, 10}, true, 3),
                                             window(3, kFeedbackOther, {0, 0, 10, 10}, true, 0),
                                             window(2, kFeedbackTarget, {0, 0, 10, 10}, false, 0),
                                             window(1, kFeedbackTarget, {5, 0, 10, 10}, true, 0),
                                             window(9, kFeedbackOther, {0, 0, 10, 10}, true, 8),
                                             window(8, kFeedbackOther, {0, 0, 10, 10}, true, std::nullopt)}};
  const std::vector<ComputerActionFocusResult> beforeFocus{ComputerActionFocusSnapshot{WindowIdentity{1, kFeedbackTarget}, {}},
                                                           std::unexpected(ComputerActionFocusObservationFailure{})};
  const std::vector<ComputerActionFocusResult> afterFocus{ComputerActionFocusSnapshot{WindowIdentity{2, kFeedbackTarget}, {}},
                                                          ComputerActionFocusSnapshot{WindowIdentity{1, kFeedbackTarget}, {}}};
  std::vector<std::string> reported;
  for (const auto& candidate : ComputerActionWindowFeedbackReport::candidates(before, beforeFocus, after, afterFocus, kFeedbackTarget)) {
    std::string words;
    for (const auto& change : candidate.changes) words += (words.empty() ? "" : ",") + change;
    reported.push_back(std::to_string(candidate.window.identity.windowID) + ":" + words);
  }
  // The target's windows first ("activated" before the rest), then new ones (a higher layer first), then
  // the rest of the other process's.
  EXPECT_EQ(reported, (std::vector<std::string>{"2:hidden,activated", "1:geometry", "9:new", "8:new", "4:layer", "3:shown"}));
  EXPECT_EQ(ComputerActionWindowFeedbackReport::closedWindows(before, after), std::vector<std::uint32_t>{5});
}

TEST(ActionWindowFeedbackTest, TwentyNewWindowsShowSixteenAndCountTheRest) {
  FeedbackWorld world;
  const auto feedback = world.act([&] {
    for (std::uint32_t index = 0; index < 20; ++index) {
      world.desktop.addWindow({.windowID = 100 + index, .ownerProcessID = kFeedbackTarget, .bounds = {0, 0, 50, 50}});
    }
  });
  EXPECT_EQ(feedbackMember(feedback, "actionWindowCandidates").ifArray()->size(), 16u);
  EXPECT_EQ(feedbackMember(feedback, "omittedCandidates"), foundation::Json(std::int64_t{4}));
}

TEST(ActionWindowFeedbackTest, ClosedWindowsAndPartialFocusAreReported) {
  FeedbackWorld world;
  world.openDialog();
  const auto baseline = world.capture();
  world.desktop.closeWindow(kFeedbackDialog);
  world.accessibility.setAttributeError(world.application, "AXFocusedWindow", platform::AccessibilityError::cannotComplete);
  const auto feedback = world.observe(baseline);
  EXPECT_EQ(feedbackStatus(feedback), "partial") << feedbackText(feedback);
  EXPECT_EQ(feedbackText(feedbackMember(feedback, "closedWindowIds")), "[18]");
  EXPECT_EQ(feedbackMember(feedback, "focusObservation"), foundation::Json("partial"));
}

TEST(ActionWindowFeedbackTest, AskTheModelToDecideWhenNothingCanBeCompared) {
  {
    SCOPED_TRACE("the target restarted under its id");
    FeedbackWorld world;
    const auto feedback = world.act([&] { world.setProcess({kFeedbackTarget, 901, 0}); });
    EXPECT_EQ(feedbackStatus(feedback), "targetProcessChangedAfterAction");
    EXPECT_EQ(feedbackMember(feedback, "decisionRequired"), foundation::Json(true));
    EXPECT_EQ(feedbackMember(feedback, "actionReplayAuthorized"), foundation::Json(false));
  }
  {
    SCOPED_TRACE("the target is gone");
    FeedbackWorld world;
    const auto feedback = world.act([&] { world.removeProcesses(); });
    EXPECT_EQ(feedbackStatus(feedback), "targetProcessUnavailableAfterAction");
  }
  {
    SCOPED_TRACE("the baseline's inventory was cancelled, the sample's list unreadable");
    FeedbackWorld world;
    auto baseline = world.capture();
    baseline.inventory = std::unexpected(ComputerActionWindowInventoryFailure{});
    world.desktop.replaceNextWindowListDescriptions(std::nullopt);
    const auto feedback = world.observe(baseline);
    EXPECT_EQ(feedbackStatus(feedback), "unavailable");
    EXPECT_EQ(feedbackText(feedbackMember(feedback, "beforeError")), R"({"error":"actionWindowInventoryCancelled"})");
    EXPECT_EQ(feedbackText(feedbackMember(feedback, "afterError")), R"({"error":"windowEnumerationUnavailable"})");
    EXPECT_EQ(feedbackMember(feedback, "note"), foundation::Json(std::string(ComputerActionWindowFeedbackReport::kUnavailableNote)));
  }
}

TEST(ActionWindowFeedbackTest, KeepsTheFirstBaselineOfAProcessInstance) {
  FeedbackWorld world;
  MacOSComputerProgramActionWindowObservations observations(world.io.get_executor(), world.parts);
  const auto first = world.capture();
  world.openDialog();
  const auto second = world.capture();
  for (const auto* baseline : {&first, &second}) {
    auto recording = boost::asio::co_spawn(world.io, observations.record(*baseline, kFeedbackBinding), boost::asio::use_future);
    world.drive(recording);
  }
  auto counting = boost::asio::co_spawn(world.io, observations.entryCount(), boost::asio::use_future);
  EXPECT_EQ(world.drive(counting), 1u);
  // Compared with the first: the dialog is new.
  auto comparing = boost::asio::co_spawn(world.io, observations.compare(kFeedbackTargetInstance), boost::asio::use_future);
  const auto feedback = world.drive(comparing);
  ASSERT_TRUE(feedback);
  EXPECT_EQ(feedbackStatus(*feedback), "changesObserved") << feedbackText(*feedback);
  EXPECT_EQ(feedbackMember(feedbackMember(*feedback, "actionWindowCandidates").ifArray()->front(), "metadataState"),
            foundation::Json("sampledAfterObservation"));
  auto unknown = boost::asio::co_spawn(world.io, observations.compare({kFeedbackTarget, 1, 1}), boost::asio::use_future);
  EXPECT_EQ(world.drive(unknown), std::nullopt);
}

}  // namespace
}  // namespace wayfern
