#include "app/windows/focused_window/ax_focused_window_discovery_source.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <memory>
#include <optional>
#include <vector>

#include "app/windows/focused_window/testing/held_accessibility_call_lanes.hpp"
#include "app/windows/observation_sources/testing/observation_stream_reader.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using FocusFailure = FocusedWindowDiscoveryFailure;
using FocusEvent = FocusedWindowDiscoveryEvent;
using platform::AccessibilityError;
using platform::AccessibilityValue;
using platform::SimulatedAccessibilityCall;

// An application with a main window and a dialog, its focus on the main window, and a focused-window
// source whose lanes keep their work until the test runs it.
class FocusedWindowSourceTest : public ::testing::Test {
 public:
  static constexpr std::int32_t kProcess = 4410;
  static constexpr WindowIdentity kMainWindow{812, kProcess};
  static constexpr WindowIdentity kDialog{813, kProcess};

  FocusedWindowSourceTest()
      : desktop(&clock),
        accessibility(&clock, &desktop, [this](std::function<void()> work) { boost::asio::post(io, std::move(work)); }) {
    desktop.addWindow({.windowID = kMainWindow.windowID, .ownerProcessID = kProcess, .bounds = {100, 100, 800, 600}});
    desktop.addWindow({.windowID = kDialog.windowID, .ownerProcessID = kProcess, .bounds = {300, 300, 400, 200}});
    application = accessibility.addApplication(kProcess);
    mainWindow = accessibility.addWindowElement(kProcess, kMainWindow.windowID);
    dialog = accessibility.addWindowElement(kProcess, kDialog.windowID);
    focus(mainWindow);
    source = AXFocusedWindowDiscoverySource::make(io.get_executor(), accessibility, lanes.factory());
  }
  ~FocusedWindowSourceTest() override {
    readers.clear();
    source.reset();
    settle();
  }

  void focus(const platform::AccessibilityElement& window) {
    accessibility.setAttribute(application, "AXFocusedWindow", AccessibilityValue::element(window));
  }
  void notifyFocusChanged() { accessibility.postNotification(application, "AXFocusedWindowChanged"); }
  // The source's reads run on the first lane it made.
  testing::HeldAccessibilityCallLane& readLane() const { return *lanes.lanes().front(); }
  std::size_t reads() const { return accessibility.attributeReadCount(application, "AXFocusedWindow"); }

  // Runs what is ready and what the lanes hold until nothing is left; reads stay held when asked.
  void settle(bool holdReads = false) {
    for (;;) {
      io.poll();
      bool ran = false;
      for (const auto& lane : lanes.lanes()) {
        if (holdReads && lane.get() == &readLane()) continue;
        ran = lane->runHeld() || ran;
      }
      if (!ran) break;
    }
  }

  template <class Value>
  Value settled(std::future<Value>& answer) {
    settle();
    if (!foundation::test_support::isReady(answer)) {
      ADD_FAILURE() << "the call did not end";
      std::abort();
    }
    return answer.get();
  }

  std::expected<ObservationStream<FocusEvent>, FocusFailure> observe(std::int32_t processID = kProcess) {
    auto answer = foundation::testing::futureOfAwaitable(io.get_executor(), source->observeFocusedWindow(processID));
    return settled(answer);
  }
  std::expected<FocusEvent, FocusFailure> readOnce(std::int32_t processID = kProcess) {
    auto answer = foundation::testing::futureOfAwaitable(io.get_executor(), source->readFocusedWindow(processID));
    return settled(answer);
  }
  testing::ObservationStreamReader<FocusEvent>& startReading() {
    auto stream = observe();
    if (!stream) {
      ADD_FAILURE() << "observe failed";
      std::abort();
    }
    readers.push_back(std::make_unique<testing::ObservationStreamReader<FocusEvent>>(io.get_executor(), *stream));
    settle();
    return *readers.back();
  }

  static std::vector<FocusEvent> eventsOf(const testing::ObservationStreamReader<FocusEvent>& reader) {
    std::vector<FocusEvent> events;
    for (const auto& arrival : reader.arrivals()) events.push_back(arrival.event);
    return events;
  }
  static std::optional<WindowIdentity> focusedIdentity(const FocusEvent& event) {
    if (const auto* focused = std::get_if<FocusEvent::focused>(&event.value)) return focused->identity;
    return std::nullopt;
  }
  static std::vector<std::optional<WindowIdentity>> focusedIdentities(
      const testing::ObservationStreamReader<FocusEvent>& reader) {
    std::vector<std::optional<WindowIdentity>> identities;
    for (const auto& event : eventsOf(reader)) identities.push_back(focusedIdentity(event));
    return identities;
  }

  boost::asio::io_context io;
  foundation::test_support::PollGuard pollGuard{io.get_executor()};
  foundation::VirtualClock clock;
  platform::SimulatedDesktop desktop;
  platform::SimulatedAccessibility accessibility;
  platform::AccessibilityElement application;
  platform::AccessibilityElement mainWindow;
  platform::AccessibilityElement dialog;
  testing::HeldAccessibilityCallLanes lanes;
  std::shared_ptr<AXFocusedWindowDiscoverySource> source;
  std::vector<std::unique_ptr<testing::ObservationStreamReader<FocusEvent>>> readers;
};

TEST_F(FocusedWindowSourceTest, AStreamBeginsWithTheFocusedWindowAndReadsAgainOnEveryNotification) {
  const auto before = std::chrono::system_clock::now();
  auto& reader = startReading();
  ASSERT_EQ(eventsOf(reader).size(), 1u);
  const auto first = std::get<FocusEvent::focused>(eventsOf(reader).front().value);
  EXPECT_EQ(first.identity, kMainWindow);
  EXPECT_EQ(first.evidence.source, WindowEvidenceSource::accessibility);
  EXPECT_EQ(first.evidence.reliability, WindowEvidenceReliability::authoritative);
  EXPECT_GE(first.evidence.observedAt, before);

  focus(dialog);
  notifyFocusChanged();
  settle();
  focus(mainWindow);
  notifyFocusChanged();
  settle();
  EXPECT_EQ(focusedIdentities(reader), (std::vector<std::optional<WindowIdentity>>{kMainWindow, kDialog, kMainWindow}));
  // Every event has evidence of its own.
  EXPECT_NE(std::get<FocusEvent::focused>(eventsOf(reader)[1].value).evidence.id, first.evidence.id);
  EXPECT_FALSE(reader.ended());
}

TEST_F(FocusedWindowSourceTest, AnApplicationWithoutAFocusedWindowIsUnavailableUntilOneIsFocused) {
  accessibility.setAttributeError(application, "AXFocusedWindow", AccessibilityError::noValue);
  auto& reader = startReading();
  ASSERT_EQ(eventsOf(reader).size(), 1u);
  const auto first = std::get<FocusEvent::unavailable>(eventsOf(reader).front().value);
  EXPECT_EQ(first.processID, kProcess);
  EXPECT_EQ(first.reason, FocusedWindowAvailabilityReason(FocusedWindowAvailabilityReason::noFocusedWindow{}));

  focus(dialog);
  notifyFocusChanged();
  settle();
  ASSERT_EQ(eventsOf(reader).size(), 2u);
  EXPECT_EQ(focusedIdentity(eventsOf(reader)[1]), kDialog);
}

TEST_F(FocusedWindowSourceTest, NotificationsDuringARefreshReadOweExactlyOneMoreRead) {
  auto& reader = startReading();
  ASSERT_EQ(reads(), 1u);
  notifyFocusChanged();
  settle(true);
  ASSERT_EQ(readLane().heldCount(), 1u);  // the refresh read runs

  focus(dialog);
  for (int i = 0; i < 5; ++i) notifyFocusChanged();
  settle(true);
  EXPECT_EQ(readLane().heldCount(), 1u);

  // The refresh ends; the one owed read follows, and nothing more.
  readLane().runHeld();
  settle(true);
  EXPECT_EQ(readLane().heldCount(), 1u);
  settle();
  EXPECT_EQ(reads(), 3u);
  EXPECT_EQ(focusedIdentities(reader), (std::vector<std::optional<WindowIdentity>>{kMainWindow, kDialog, kDialog}));
}

TEST_F(FocusedWindowSourceTest, NotificationsDuringTheFirstReadCauseOneRefreshRightAfterTheFirstEvent) {
  auto answer = foundation::testing::futureOfAwaitable(io.get_executor(), source->observeFocusedWindow(kProcess));
  settle(true);
  ASSERT_EQ(readLane().heldCount(), 1u);  // the observer is attached; the first read runs
  focus(dialog);
  notifyFocusChanged();
  notifyFocusChanged();
  settle(true);
  EXPECT_EQ(readLane().heldCount(), 1u);

  readLane().runHeld();
  settle(true);
  ASSERT_TRUE(foundation::test_support::isReady(answer));
  auto stream = answer.get();
  ASSERT_TRUE(stream);
  readers.push_back(std::make_unique<testing::ObservationStreamReader<FocusEvent>>(io.get_executor(), *stream));
  settle();
  EXPECT_EQ(reads(), 2u);
  // The first reading was made when the dialog had the focus already.
  EXPECT_EQ(focusedIdentities(*readers.back()), (std::vector<std::optional<WindowIdentity>>{kDialog, kDialog}));
}

TEST_F(FocusedWindowSourceTest, AProcessIDBelowOneFailsAtOnceWithoutAnObserver) {
  for (const std::int32_t processID : {0, -1}) {
    SCOPED_TRACE(processID);
    const auto stream = observe(processID);
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error(), FocusFailure(FocusFailure::invalidProcessID{processID}));
    const auto read = readOnce(processID);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), FocusFailure(FocusFailure::invalidProcessID{processID}));
  }
  EXPECT_EQ(accessibility.callCount(SimulatedAccessibilityCall::createObserver), 0u);
  EXPECT_EQ(reads(), 0u);
}

TEST_F(FocusedWindowSourceTest, FailuresWhileOpeningAreTheCallsOwnAndLeaveNothingAttached) {
  using Observation = AccessibilityObservationFailure;
  struct OpeningCase {
    const char* name;
    std::function<void(FocusedWindowSourceTest&)> arrange;
    FocusFailure expected;
  };
  const OpeningCase cases[] = {
      {"not trusted", [](auto& test) { test.accessibility.setTrusted(false); },
       FocusFailure::accessibility{Observation::permissionDenied{}}},
      {"sandboxed",
       [](auto& test) {
         test.accessibility.setSandboxProbe({platform::SandboxProbeStatus::made, 0, AccessibilityValue::boolean(true)});
       },
       FocusFailure::accessibility{Observation::appSandboxEnabled{}}},
      {"observer refused",
       [](auto& test) { test.accessibility.failNextCalls(SimulatedAccessibilityCall::createObserver, AccessibilityError::failure); },
       FocusFailure::observerCreationFailed{kProcess, AccessibilityFailureCode::Case::failure}},
      {"notification refused",
       [](auto& test) {
         test.accessibility.failNextCalls(SimulatedAccessibilityCall::addNotification,
                                          AccessibilityError::notificationUnsupported);
       },
       FocusFailure::notificationRegistrationFailed{kProcess, AccessibilityFailureCode::Case::notificationUnsupported}},
      {"first read fails",
       [](auto& test) { test.accessibility.setAttributeError(test.application, "AXFocusedWindow", AccessibilityError::cannotComplete); },
       FocusFailure::focusedWindowRead{kProcess, AccessibilityFailureCode::Case::cannotComplete}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    accessibility.setTrusted(true);
    accessibility.setSandboxProbe({});
    focus(mainWindow);
    testCase.arrange(*this);
    const auto stream = observe();
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error(), testCase.expected);
    settle();
    EXPECT_EQ(accessibility.observerCount(), 0u);
    EXPECT_EQ(source->observationCount(), 0u);
  }
}

TEST_F(FocusedWindowSourceTest, AOneShotReadMakesNoPermissionCheckOfItsOwn) {
  const auto focused = readOnce();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focusedIdentity(*focused), kMainWindow);
  EXPECT_EQ(accessibility.callCount(SimulatedAccessibilityCall::createObserver), 0u);

  // Refused by the client, the read fails as a read.
  accessibility.setTrusted(false);
  const auto refused = readOnce();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), FocusFailure(FocusFailure::focusedWindowRead{kProcess, AccessibilityFailureCode::Case::apiDisabled}));
}

TEST_F(FocusedWindowSourceTest, WhatTheFocusedWindowAttributeHoldsDecidesTheReading) {
  using Reason = FocusedWindowAvailabilityReason;
  const auto stranger = accessibility.addApplication(999);
  const auto strangerWindow = accessibility.addElement(999, "AXWindow");
  const auto unmatched = accessibility.addElement(kProcess, "AXWindow");  // no window number to be had
  const auto zero = accessibility.addElement(kProcess, "AXWindow");
  accessibility.setWindowNumber(zero, 0);
  (void)stranger;
  struct ReadingCase {
    const char* name;
    std::function<void(FocusedWindowSourceTest&)> arrange;
    std::expected<std::variant<WindowIdentity, Reason>, FocusFailure> expected;
  };
  const ReadingCase cases[] = {
      {"the main window", [&](auto& test) { test.focus(test.mainWindow); }, WindowIdentity{kMainWindow}},
      {"no value", [](auto& test) { test.accessibility.setAttributeError(test.application, "AXFocusedWindow", AccessibilityError::noValue); },
       Reason::noFocusedWindow{}},
      {"unsupported",
       [](auto& test) {
         test.accessibility.setAttributeError(test.application, "AXFocusedWindow", AccessibilityError::attributeUnsupported);
       },
       std::unexpected(FocusFailure::focusedWindowRead{kProcess, AccessibilityFailureCode::Case::attributeUnsupported})},
      {"a text", [](auto& test) { test.accessibility.setAttribute(test.application, "AXFocusedWindow", AccessibilityValue::string("w")); },
       std::unexpected(FocusFailure::focusedWindowValueInvalid{kProcess})},
      {"another process's window", [&](auto& test) { test.focus(strangerWindow); },
       std::unexpected(FocusFailure::processMismatch{kProcess, 999})},
      {"owner unreadable",
       [](auto& test) {
         test.focus(test.dialog);
         test.accessibility.failNextCalls(SimulatedAccessibilityCall::getPid, AccessibilityError::invalidUIElement);
       },
       std::unexpected(FocusFailure::elementProcessRead{kProcess, AccessibilityFailureCode::Case::invalidUIElement})},
      {"window not told apart", [&](auto& test) { test.focus(unmatched); },
       Reason::windowIdentifierUnavailable{AccessibilityFailureCode::Case::illegalArgument}},
      {"window number unreadable",
       [](auto& test) {
         test.focus(test.dialog);
         test.accessibility.failNextCalls(SimulatedAccessibilityCall::windowNumber, AccessibilityError::cannotComplete);
       },
       std::unexpected(FocusFailure::windowIdentifierRead{kProcess, AccessibilityFailureCode::Case::cannotComplete})},
      {"window number 0", [&](auto& test) { test.focus(zero); },
       std::unexpected(FocusFailure::zeroWindowIdentifier{kProcess})},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testCase.arrange(*this);
    const auto read = readOnce();
    if (!testCase.expected) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), testCase.expected.error());
      continue;
    }
    ASSERT_TRUE(read);
    if (const auto* identity = std::get_if<WindowIdentity>(&*testCase.expected)) {
      EXPECT_EQ(focusedIdentity(*read), *identity);
    } else {
      const auto* unavailable = std::get_if<FocusEvent::unavailable>(&read->value);
      ASSERT_NE(unavailable, nullptr);
      EXPECT_EQ(unavailable->processID, kProcess);
      EXPECT_EQ(unavailable->reason, std::get<Reason>(*testCase.expected));
    }
  }
}

TEST_F(FocusedWindowSourceTest, AFailedRefreshIsTheLastElementAndNoReadFollowsIt) {
  auto& reader = startReading();
  accessibility.setAttributeError(application, "AXFocusedWindow", AccessibilityError::cannotComplete);
  notifyFocusChanged();
  settle();
  ASSERT_EQ(eventsOf(reader).size(), 2u);
  EXPECT_EQ(eventsOf(reader)[1], FocusEvent(FocusEvent::sourceFailed{
                                    FocusFailure::focusedWindowRead{kProcess, AccessibilityFailureCode::Case::cannotComplete}}));
  EXPECT_TRUE(reader.ended());
  EXPECT_EQ(accessibility.observerCount(), 0u);
  EXPECT_EQ(source->observationCount(), 0u);

  notifyFocusChanged();
  settle();
  EXPECT_EQ(reads(), 2u);
}

TEST_F(FocusedWindowSourceTest, AConsumerThatLetsItsStreamGoEndsTheObservation) {
  auto& kept = startReading();
  startReading();
  ASSERT_EQ(accessibility.observerCount(), 2u);
  readers.pop_back();
  settle();
  EXPECT_EQ(source->observationCount(), 1u);
  EXPECT_EQ(accessibility.observerCount(), 1u);

  // The other stream goes on.
  focus(dialog);
  notifyFocusChanged();
  settle();
  EXPECT_EQ(focusedIdentities(kept), (std::vector<std::optional<WindowIdentity>>{kMainWindow, kDialog}));
}

TEST_F(FocusedWindowSourceTest, AStreamLetGoWhileItsRefreshRunsDropsTheReading) {
  startReading();
  notifyFocusChanged();
  settle(true);
  ASSERT_EQ(readLane().heldCount(), 1u);
  readers.clear();
  settle();
  EXPECT_EQ(source->observationCount(), 0u);
  EXPECT_EQ(accessibility.observerCount(), 0u);
  // The read under way still ran to its end; its reading went nowhere.
  EXPECT_EQ(reads(), 2u);
}

TEST_F(FocusedWindowSourceTest, TheSourceGoingAwayFinishesItsStreamsAndDetachesItsObservers) {
  auto& reader = startReading();
  source.reset();
  settle();
  EXPECT_TRUE(reader.ended());
  EXPECT_EQ(accessibility.observerCount(), 0u);
  // A notification for the observer that was is dropped.
  notifyFocusChanged();
  settle();
  EXPECT_EQ(eventsOf(reader).size(), 1u);
}

}  // namespace
}  // namespace wayfern
