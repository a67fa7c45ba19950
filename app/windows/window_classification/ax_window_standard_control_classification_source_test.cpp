#include "app/windows/window_classification/ax_window_standard_control_classification_source.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/windows/window_classification/testing/classification_world.hpp"

namespace wayfern {
namespace {

using ControlsOutcome = WindowStandardControlClassificationOutcome;
using ControlsFailure = AccessibilityObservationFailure;
using ControlKind = WindowStandardControl;
using platform::AccessibilityError;
using platform::AccessibilityValue;
using platform::SimulatedAccessibilityCall;

struct StandardControlWorld : testing::ClassificationWorld {
  StandardControlWorld() : source(dependencies(), frames) {
    for (const auto* name : {"AXCloseButton", "AXMinimizeButton", "AXZoomButton"}) {
      buttons.push_back(accessibility.addElement(kTarget.processID, "AXButton"));
      controlNames.emplace_back(name);
    }
  }

  WindowStandardControlClassification classify(WindowIdentity identity = kTarget) {
    auto answer = foundation::testing::futureOfAwaitable(io.get_executor(), source.classify(identity));
    return settled(answer);
  }
  // Each control its button, absent, or any value.
  void setControl(std::size_t index, std::optional<AccessibilityValue> value) {
    if (value) {
      accessibility.setAttribute(window, controlNames[index], *value);
    } else {
      accessibility.setAttributeError(window, controlNames[index], AccessibilityError::noValue);
    }
  }
  AccessibilityValue button(std::size_t index) const { return AccessibilityValue::element(buttons[index]); }

  AXWindowStandardControlClassificationSource source;
  std::vector<platform::AccessibilityElement> buttons;
  std::vector<std::string> controlNames;
};

class StandardControlClassificationTest : public ::testing::Test, public StandardControlWorld {};

TEST_F(StandardControlClassificationTest, TheControlsComeFromOneRequestOrOneByOne) {
  const auto target = kTarget;
  const auto unsupported = AccessibilityValue::error(AccessibilityError::attributeUnsupported);
  struct ControlsCase {
    const char* name;
    std::function<void(StandardControlWorld&)> arrange;
    ControlsOutcome expected;
  };
  const ControlsCase cases[] = {
      {"all three",
       [](auto& test) {
         for (std::size_t i = 0; i < 3; ++i) test.setControl(i, test.button(i));
       },
       ControlsOutcome::controls{{ControlKind::close, ControlKind::minimize, ControlKind::zoom}}},
      {"zoom only",
       [&](auto& test) {
         test.setControl(0, std::nullopt);
         test.setControl(1, unsupported);
         test.setControl(2, test.button(2));
       },
       ControlsOutcome::controls{{ControlKind::zoom}}},
      {"none", [](auto& test) { for (std::size_t i = 0; i < 3; ++i) test.setControl(i, std::nullopt); },
       ControlsOutcome::controls{}},
      {"never set: unsupported", [](auto&) {}, ControlsOutcome::controls{}},
      {"an error in the answer",
       [](auto& test) {
         test.setControl(0, test.button(0));
         test.setControl(1, AccessibilityValue::error(AccessibilityError::cannotComplete));
       },
       ControlsOutcome::unavailable{ControlsFailure::attributeRead{target, AccessibilityAttribute::minimizeButton,
                                                             AccessibilityFailureCode::Case::cannotComplete}}},
      {"an error that is none",
       [](auto& test) { test.setControl(0, AccessibilityValue::error(AccessibilityError::success)); },
       ControlsOutcome::unavailable{ControlsFailure::attributeValueInvalid{target, AccessibilityAttribute::closeButton}}},
      {"a text for a button",
       [](auto& test) {
         test.setControl(0, test.button(0));
         test.setControl(2, AccessibilityValue::string("zoom"));
       },
       ControlsOutcome::unavailable{ControlsFailure::attributeValueInvalid{target, AccessibilityAttribute::zoomButton}}},
      {"the first failure ends the read",
       [](auto& test) {
         test.setControl(0, AccessibilityValue::boolean(true));
         test.setControl(1, AccessibilityValue::error(AccessibilityError::failure));
       },
       ControlsOutcome::unavailable{ControlsFailure::attributeValueInvalid{target, AccessibilityAttribute::closeButton}}},
      {"the request refused",
       [](auto& test) {
         test.accessibility.failNextCalls(SimulatedAccessibilityCall::copyMultipleAttributeValues,
                                          AccessibilityError::cannotComplete);
       },
       ControlsOutcome::unavailable{ControlsFailure::attributeRead{target, AccessibilityAttribute::standardWindowControls,
                                                             AccessibilityFailureCode::Case::cannotComplete}}},
      {"no request: one by one",
       [](auto& test) {
         test.accessibility.failNextCalls(SimulatedAccessibilityCall::copyMultipleAttributeValues,
                                          AccessibilityError::notImplemented);
         test.setControl(0, test.button(0));
         test.setControl(1, std::nullopt);
         test.setControl(2, test.button(2));
       },
       ControlsOutcome::controls{{ControlKind::close, ControlKind::zoom}}},
      {"one by one: an error",
       [](auto& test) {
         test.accessibility.failNextCalls(SimulatedAccessibilityCall::copyMultipleAttributeValues,
                                          AccessibilityError::notImplemented);
         test.setControl(0, test.button(0));
         test.accessibility.setAttributeError(test.window, "AXMinimizeButton", AccessibilityError::invalidUIElement);
       },
       ControlsOutcome::unavailable{ControlsFailure::attributeRead{target, AccessibilityAttribute::minimizeButton,
                                                             AccessibilityFailureCode::Case::invalidUIElement}}},
      {"one by one: a text",
       [](auto& test) {
         test.accessibility.failNextCalls(SimulatedAccessibilityCall::copyMultipleAttributeValues,
                                          AccessibilityError::notImplemented);
         test.setControl(0, AccessibilityValue::string("close"));
       },
       ControlsOutcome::unavailable{ControlsFailure::attributeValueInvalid{target, AccessibilityAttribute::closeButton}}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    StandardControlWorld test;
    testCase.arrange(test);
    const auto classification = test.classify();
    EXPECT_EQ(classification.identity, kTarget);
    EXPECT_EQ(classification.outcome, testCase.expected);
  }
}

TEST_F(StandardControlClassificationTest, ARequestAnsweredAsAWholeReadsNoControlByItself) {
  for (std::size_t i = 0; i < 3; ++i) setControl(i, button(i));
  const auto before = std::chrono::system_clock::now();
  const auto classification = classify();
  EXPECT_EQ(accessibility.callCount(SimulatedAccessibilityCall::copyMultipleAttributeValues), 1u);
  EXPECT_EQ(accessibility.attributeReadCount(window, "AXCloseButton"), 1u);
  EXPECT_EQ(classification.evidence.source, WindowEvidenceSource::accessibility);
  EXPECT_EQ(classification.evidence.reliability, WindowEvidenceReliability::authoritative);
  EXPECT_GE(classification.evidence.observedAt, before);
  EXPECT_NE(classify().evidence.id, classification.evidence.id);
}

TEST_F(StandardControlClassificationTest, AWindowTheApplicationDoesNotListIsNoTopLevelWindow) {
  EXPECT_EQ(classify({999, kTarget.processID}).outcome, ControlsOutcome(ControlsOutcome::notAccessibilityTopLevelWindow{}));
  accessibility.setAttributeError(application, "AXWindows", AccessibilityError::cannotComplete);
  EXPECT_EQ(classify().outcome,
            ControlsOutcome(ControlsOutcome::unavailable{ControlsFailure::attributeRead{
                kTarget, AccessibilityAttribute::windows, AccessibilityFailureCode::Case::cannotComplete}}));
  accessibility.setTrusted(false);
  EXPECT_EQ(classify().outcome, ControlsOutcome(ControlsOutcome::unavailable{ControlsFailure::permissionDenied{}}));
}

TEST_F(StandardControlClassificationTest, OwnWindowsGiveTheirShownButtons) {
  using Button = platform::OwnWindowButton;
  const Button shown{true, false};
  const Button hidden{true, true};
  const Button none{false, false};
  addOwnWindow(1, testing::ownWindow(std::nullopt, false, true, shown, shown, hidden));
  addOwnWindow(2, testing::ownWindow(std::nullopt, false, false, shown, shown, shown));
  addOwnWindow(3, testing::ownWindow(std::nullopt, false, true, none, none, shown));
  struct OwnCase {
    std::uint32_t windowID;
    ControlsOutcome expected;
  };
  const OwnCase cases[] = {
      {1, ControlsOutcome::controls{{ControlKind::close, ControlKind::minimize}}},
      {2, ControlsOutcome::notAccessibilityTopLevelWindow{}},
      {3, ControlsOutcome::controls{{ControlKind::zoom}}},
      {4, ControlsOutcome::unavailable{ControlsFailure::targetElementMissing{{4, kOwnProcess}}}},
  };
  for (const auto& [windowID, expected] : cases) {
    SCOPED_TRACE(windowID);
    const auto classification = classify({windowID, kOwnProcess});
    EXPECT_EQ(classification.outcome, expected);
    EXPECT_EQ(classification.evidence.source, WindowEvidenceSource::accessibility);
  }
  EXPECT_EQ(accessibility.callCount(SimulatedAccessibilityCall::copyMultipleAttributeValues), 0u);
  // Our windows are the toolkit's to describe, however the window manager frames them.
  EXPECT_EQ(frames.reads, 0);
}

TEST_F(StandardControlClassificationTest, TheWindowManagersFrameGivesTheControlsItAllows) {
  using platform::WindowManagerControls;
  using platform::WindowManagerFrame;
  using platform::WindowManagerFrameError;
  // The accessibility element offers all three where it names them, as a GTK 4 frame does.
  const ControlsOutcome fromElement = ControlsOutcome::controls{{ControlKind::close, ControlKind::minimize, ControlKind::zoom}};
  struct FrameCase {
    const char* name;
    testing::SimulatedWindowManagerFrames::Reading reading;
    ControlsOutcome expected;
    WindowEvidenceSource source;
    // Whether the element names its title bar's buttons; GTK 3's header bar names none.
    bool elementNamesButtons = true;
  };
  const WindowManagerControls closeOnly{true, false, false};
  const FrameCase cases[] = {
      {"framed with every control", WindowManagerFrame{false, true, WindowManagerControls{true, true, true}},
       fromElement, WindowEvidenceSource::windowServer},
      {"framed, not closable", WindowManagerFrame{false, true, WindowManagerControls{false, true, true}},
       ControlsOutcome::controls{{ControlKind::minimize, ControlKind::zoom}}, WindowEvidenceSource::windowServer},
      {"framed, no control", WindowManagerFrame{false, true, WindowManagerControls{}}, ControlsOutcome::controls{},
       WindowEvidenceSource::windowServer},
      {"framed, no action listed", WindowManagerFrame{false, true, std::nullopt}, fromElement,
       WindowEvidenceSource::accessibility},
      {"drawn by the toolkit", WindowManagerFrame{}, fromElement, WindowEvidenceSource::accessibility},
      // The toolkit's buttons, not what the window manager would also do.
      {"drawn by the toolkit, its buttons named, the window manager allowing close alone",
       WindowManagerFrame{false, false, closeOnly}, fromElement, WindowEvidenceSource::accessibility},
      {"drawn by the toolkit, its buttons unnamed, the window manager allowing close alone",
       WindowManagerFrame{false, false, closeOnly}, ControlsOutcome::controls{{ControlKind::close}},
       WindowEvidenceSource::windowServer, false},
      {"drawn by the toolkit, its buttons unnamed, the window manager listing no action", WindowManagerFrame{},
       ControlsOutcome::controls{}, WindowEvidenceSource::accessibility, false},
      {"override-redirect", WindowManagerFrame{true, false, std::nullopt},
       ControlsOutcome::notAccessibilityTopLevelWindow{}, WindowEvidenceSource::windowServer},
      {"gone from the server", std::unexpected(WindowManagerFrameError::windowMissing), fromElement,
       WindowEvidenceSource::accessibility},
      {"the server did not answer in time", std::unexpected(WindowManagerFrameError::timedOut),
       ControlsOutcome::unavailable{ControlsFailure::attributeRead{
           kTarget, AccessibilityAttribute::standardWindowControls, AccessibilityFailureCode::Case::cannotComplete}},
       WindowEvidenceSource::windowServer},
      {"the connection broke", std::unexpected(WindowManagerFrameError::connectionLost),
       ControlsOutcome::unavailable{ControlsFailure::attributeRead{
           kTarget, AccessibilityAttribute::standardWindowControls, AccessibilityFailureCode::Case::cannotComplete}},
       WindowEvidenceSource::windowServer},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    frames.set(kTarget.windowID, testCase.reading);
    for (std::size_t i = 0; i < 3; ++i) {
      setControl(i, testCase.elementNamesButtons ? std::optional(button(i)) : std::nullopt);
    }
    const auto classification = classify();
    EXPECT_EQ(classification.outcome, testCase.expected);
    EXPECT_EQ(classification.evidence.source, testCase.source);
  }
}

}  // namespace
}  // namespace wayfern
