#include "app/computer_use/request_model/computer_inspect_failure.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::text;
using Observation = ComputerInspectFailure;
using ObservationCase = ComputerInspectFailure::Case;
using BackgroundRouting = ComputerScrollWindowRoutingFailure;

Observation withElement(ObservationCase kind, std::string elementID) {
  Observation failure(kind, 7);
  failure.elementID = std::move(elementID);
  return failure;
}

TEST(ComputerInspectFailure, Renderings) {
  Observation environment(ObservationCase::accessibilityEnvironment);
  Observation sandboxStatus(ObservationCase::accessibilityEnvironment);
  sandboxStatus.environment = {ComputerAccessibilityEnvironmentFailure::Case::sandboxStatusUnavailable, -3};
  Observation busGone(ObservationCase::accessibilityEnvironment);
  busGone.environment = {ComputerAccessibilityEnvironmentFailure::Case::accessibilityBusUnavailable, 0};
  Observation readUnknown(ObservationCase::accessibilityReadFailed, 7);
  readUnknown.attribute = ComputerAccessibilityAttribute::menuBar;
  readUnknown.code = AccessibilityFailureCode::unknown(-99);
  Observation readNamed = readUnknown;
  readNamed.code = AccessibilityFailureCode::Case::cannotComplete;
  Observation enumeration(ObservationCase::accessibilityWindowEnumerationIncomplete, 7);
  enumeration.codes = {AccessibilityFailureCode::Case::apiDisabled, AccessibilityFailureCode::unknown(5)};
  Observation surface(ObservationCase::accessibilitySurfaceAmbiguous, 7);
  surface.surfaceKind = ComputerRelatedWindowKind::floatingWindow;
  surface.count = 2;
  auto other = withElement(ObservationCase::elementBelongsToAnotherWindow, "0/1");
  other.ownerWindowID = 12;
  Observation pageScroll(ObservationCase::accessibilityPageScrollUnavailable, 7);
  pageScroll.selectedRegion = {"0/4", "AXScrollArea", {-0.0, 10.0, 100.5, 40}};
  auto nested = withElement(ObservationCase::scrollPostActionObservationFailed, "0/2");
  nested.method = ComputerAccessibilityScrollMethod::pageAction;
  nested.cause = Observation(ObservationCase::deadlineExceeded, 7);
  auto outer = withElement(ObservationCase::scrollPostActionObservationFailed, "0/1");
  outer.cause = nested;
  auto routedFailed = withElement(ObservationCase::scrollWindowRoutingFailed, "0/1");
  routedFailed.routing = BackgroundRouting::inputCancelledAfter(false);
  auto routedOpen = routedFailed;
  routedOpen.routing = BackgroundRouting::of(BackgroundRouting::Case::focusStealPreventionDisabled);
  auto routedSubmitted = routedFailed;
  routedSubmitted.routing = BackgroundRouting::inputCancelledAfter(true);
  Observation search(ObservationCase::searchDeadlineExceeded, 7);
  search.stage = ComputerSearchDeadlineStage::postScrollTreeRead;
  auto mismatch = withElement(ObservationCase::scrollWindowRouteMismatch, "0/1");
  mismatch.expectedProcessID = 10;
  mismatch.actualProcessID = 11;

  const std::pair<Observation, std::string> cases[] = {
      {Observation(ObservationCase::windowUnavailable, 7), R"({"error":"windowUnavailable","windowId":7})"},
      {Observation(ObservationCase::cancelled, 4294967295), R"({"error":"cancelled","windowId":4294967295})"},
      {environment, R"({"error":"accessibilityEnvironmentUnavailable","reason":"appSandboxEnabled"})"},
      {sandboxStatus, R"({"code":-3,"error":"accessibilityEnvironmentUnavailable","reason":"sandboxStatusUnavailable"})"},
      {busGone,
       R"({"error":"accessibilityEnvironmentUnavailable","message":"The accessibility bus is gone, so no application's window can be read until a new bus starts. Read the window again in a moment; if this keeps failing, tell the user.","reason":"accessibilityBusUnavailable"})"},
      {Observation(ObservationCase::accessibilityBusRestarted, 7),
       R"({"decisionRequired":true,"error":"accessibilityBusRestarted","message":"The accessibility bus was restarted and this window's application is not on the new one, so its window cannot be read. Ask the user to restart the application, then read its window again.","windowId":7})"},
      {Observation(ObservationCase::selfApplicationUnsupported, 7),
       R"({"actionPerformed":false,"decisionRequired":true,"error":"selfApplicationUnsupported","message":"Computer tools cannot read or operate Corvane Talvo itself. Ask the user to perform this step manually; do not retry through another Computer input or observation method.","windowId":7})"},
      {readUnknown, R"({"attribute":"menuBar","code":"unknown","error":"accessibilityReadFailed","rawCode":-99,"windowId":7})"},
      {readNamed, R"({"attribute":"menuBar","code":"cannotComplete","error":"accessibilityReadFailed","windowId":7})"},
      {enumeration, R"({"codes":["apiDisabled","unknown"],"error":"accessibilityWindowEnumerationIncomplete","windowId":7})"},
      {Observation(ObservationCase::accessibilityWindowEnumerationIncomplete, 7),
       R"({"error":"accessibilityWindowEnumerationIncomplete","windowId":7})"},
      {surface, R"({"count":2,"error":"accessibilitySurfaceAmbiguous","kind":"floatingWindow","windowId":7})"},
      {other,
       R"({"actionPerformed":false,"elementId":"0/1","error":"elementBelongsToAnotherWindow","nextStep":"Read computer.getWindow(12).getAXState() and select a fresh element from that window. The original reference was not redirected.","ownerWindowId":12,"windowId":7})"},
      {withElement(ObservationCase::elementUnavailable, "0/3"), R"({"elementId":"0/3","error":"elementUnavailable","windowId":7})"},
      {pageScroll,
       R"({"coordinateSpace":"windowLocal","error":"accessibilityPageScrollUnavailable","movementAttempted":false,"selectedRegion":{"bounds":{"height":40,"width":100.5,"x":0,"y":10},"elementId":"0/4","role":"AXScrollArea"},"windowId":7})"},
      {outer,
       R"({"cause":{"cause":{"error":"deadlineExceeded","windowId":7},"decisionRequired":true,"elementId":"0/2","error":"scrollPostActionObservationFailed","method":"pageAction","movementAttempted":true,"status":"outcomeUnknown","windowId":7},"decisionRequired":true,"elementId":"0/1","error":"scrollPostActionObservationFailed","method":"value","movementAttempted":true,"status":"outcomeUnknown","windowId":7})"},
      {routedFailed, R"({"elementId":"0/1","error":"scrollWindowRoutingFailed","reason":"cancelled","status":"failed","windowId":7})"},
      {routedSubmitted, R"({"elementId":"0/1","error":"scrollWindowRoutingFailed","reason":"cancelled","status":"outcomeUnknown","windowId":7})"},
      {routedOpen,
       R"({"elementId":"0/1","error":"scrollWindowRoutingFailed","reason":"focusStealPreventionDisabled","status":"outcomeUnknown","windowId":7})"},
      {search, R"({"error":"deadlineExceeded","stage":"postScrollTreeRead","windowId":7})"},
      {mismatch, R"({"actualProcessId":11,"elementId":"0/1","error":"scrollWindowRouteMismatch","expectedProcessId":10,"windowId":7})"},
  };
  for (const auto& [failure, expected] : cases) EXPECT_EQ(text(failure.jsonValue()), expected);
}

TEST(ComputerScrollWindowRoutingFailure, CodesAndRenderings) {
  auto busy = BackgroundRouting::of(BackgroundRouting::Case::syntheticFocusScopeBusy);
  busy.activeWindowID = 99;
  const std::pair<BackgroundRouting, std::string> cases[] = {
      {BackgroundRouting::inputCancelledAfter(true), R"({"error":"cancelled"})"},
      {BackgroundRouting::inputCancelledAfter(false), R"({"error":"cancelled"})"},
      {busy, R"({"error":"syntheticFocusScopeBusy"})"},
      {BackgroundRouting::postconditionFailed({}),
       R"({"error":"focusStealPreventionPostconditionFailed","focusReleaseStatuses":[],"observedFocusTheftIds":[],"observedNotificationCount":0,"observedSubjectProcessIds":[],"observedSubtypes":[],"observedTargetProcessIds":[],"releasedFocusTheftCount":0,"suppressedNotificationCount":0,"targetProcessId":0})"},
      {BackgroundRouting::postconditionFailed({5, 2, {13}, {5, 6}, {7}, 1, {4294967295u}, {-1}, 1}),
       R"({"error":"focusStealPreventionPostconditionFailed","focusReleaseStatuses":[-1],"observedFocusTheftIds":[4294967295],"observedNotificationCount":2,"observedSubjectProcessIds":[7],"observedSubtypes":[13],"observedTargetProcessIds":[5,6],"releasedFocusTheftCount":1,"suppressedNotificationCount":1,"targetProcessId":5})"},
  };
  for (const auto& [failure, expected] : cases) EXPECT_EQ(text(failure.jsonValue()), expected);
  EXPECT_EQ(foundation::caseFromName<ComputerRelatedWindowKind>("floatingWindow"), ComputerRelatedWindowKind::floatingWindow);
  EXPECT_EQ(foundation::caseFromName<ComputerRelatedWindowKind>("FloatingWindow"), std::nullopt);
  EXPECT_EQ(foundation::caseFromName<ComputerRelatedWindowKind>("float"), std::nullopt);
  EXPECT_EQ(foundation::caseFromName<ComputerAccessibilityAttribute>("menuBar"), ComputerAccessibilityAttribute::menuBar);
  EXPECT_EQ(foundation::caseFromName<ComputerAccessibilityAttribute>("AXMenuBar"), std::nullopt);
  EXPECT_EQ(foundation::caseCount<ComputerAccessibilityAttribute>, 43u);
  EXPECT_EQ(foundation::caseCount<BackgroundRouting::Case>, 27u);
}

}  // namespace
}  // namespace wayfern
