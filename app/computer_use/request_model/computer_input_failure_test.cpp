#include "app/computer_use/request_model/computer_keyboard_failure.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/computer_foreground_takeover.hpp"
#include "app/computer_use/request_model/computer_pointer_routing_failure.hpp"
#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::text;
using PointerRoutingCase = ComputerPointerRoutingFailure::Case;
using KeyboardRoutingCase = ComputerKeyboardRoutingFailure::Case;
using BackgroundCase = ComputerScrollWindowRoutingFailure::Case;

ComputerPointerFailure pointerFailureOf(ComputerPointerRoutingFailure reason) {
  ComputerPointerFailure failure;
  failure.windowID = 7;
  failure.failedIndex = 1;
  failure.eventsSubmitted = 2;
  failure.reason = std::move(reason);
  return failure;
}

TEST(ComputerPointerFailure, Renderings) {
  ComputerPointerRoutingFailure cleanupFailed(PointerRoutingCase::deliveryAndCleanupFailed);
  cleanupFailed.primary = ComputerPointerRoutingFailure(PointerRoutingCase::windowUnavailable);
  cleanupFailed.routing = ComputerScrollWindowRoutingFailure::of(BackgroundCase::eventCreationFailed);
  auto cleanupOpen = cleanupFailed;
  cleanupOpen.routing = ComputerScrollWindowRoutingFailure::of(BackgroundCase::focusStealPreventionDisabled);
  ComputerPointerRoutingFailure cursor(PointerRoutingCase::foregroundCursorMoveRejected);
  cursor.code = -4;
  cursor.eventSubmitted = true;
  ComputerPointerRoutingFailure outside(PointerRoutingCase::elementPointOutsideWindow);
  outside.elementBounds = {5, 5, 1, 1};
  outside.windowBounds = {0, 0, 2, 2};
  ComputerPointerRoutingFailure ambiguous(PointerRoutingCase::backgroundRouting);
  ambiguous.routing = ComputerScrollWindowRoutingFailure::of(BackgroundCase::accessibilityTargetAmbiguous);
  ambiguous.routing.count = 3;
  ComputerPointerRoutingFailure movedByUser(PointerRoutingCase::foregroundPointerMovedByUser);
  movedByUser.eventSubmitted = true;
  auto withPolicy = pointerFailureOf(ComputerPointerRoutingFailure(PointerRoutingCase::cancelled));
  withPolicy.deliveryPolicy = ComputerPointerDelivery::backgroundOnly;
  withPolicy.attemptedDelivery = ComputerPointerResolvedDelivery::background;
  withPolicy.preparationMutationsSubmitted = 1;
  const std::string common = R"("eventsSubmitted":2,"failedIndex":1,)";
  const std::pair<ComputerPointerFailure, std::string> cases[] = {
      {pointerFailureOf(ComputerPointerRoutingFailure(PointerRoutingCase::cancelledAfterDispatch)),
       R"({"deliveryPolicy":"defaultBackground","error":"cancelled",)" + common + R"("operation":"click","status":"outcomeUnknown","windowId":7})"},
      {withPolicy, R"({"delivery":"background","deliveryPolicy":"backgroundOnly","error":"cancelled",)" + common +
                       R"("operation":"click","preparationMutationsSubmitted":1,"status":"failed","windowId":7})"},
      {pointerFailureOf(cursor), R"({"code":-4,"deliveryPolicy":"defaultBackground","error":"foregroundCursorMoveRejected",)" + common +
                                     R"("operation":"click","status":"outcomeUnknown","windowId":7})"},
      {pointerFailureOf(cleanupFailed),
       R"({"cleanupError":"eventCreationFailed","decisionRequired":true,"deliveryPolicy":"defaultBackground","error":"deliveryAndCleanupFailed",)" +
           common + R"("operation":"click","primaryError":"windowUnavailable","status":"failed","windowId":7})"},
      {pointerFailureOf(cleanupOpen),
       R"({"cleanupError":"focusStealPreventionDisabled","decisionRequired":true,"deliveryPolicy":"defaultBackground","error":"deliveryAndCleanupFailed",)" +
           common + R"("operation":"click","primaryError":"windowUnavailable","status":"outcomeUnknown","windowId":7})"},
      {pointerFailureOf(ComputerPointerRoutingFailure(PointerRoutingCase::focusedWindowMismatch)),
       R"({"deliveryPolicy":"defaultBackground","error":"focusedWindowMismatch",)" + common + R"("operation":"click","status":"failed","windowId":7})"},
      {pointerFailureOf(outside),
       R"({"coordinateSpace":"quartzGlobal","deliveryPolicy":"defaultBackground","elementBounds":{"height":1,"width":1,"x":5,"y":5},"error":"elementPointOutsideWindow",)" +
           common + R"("operation":"click","status":"failed","windowBounds":{"height":2,"width":2,"x":0,"y":0},"windowId":7})"},
      {pointerFailureOf(ambiguous),
       R"({"candidateCount":3,"deliveryPolicy":"defaultBackground","error":"backgroundRoutingFailed",)" + common +
           R"("operation":"click","reason":"accessibilityTargetAmbiguous","status":"failed","windowId":7})"},
      {pointerFailureOf(movedByUser),
       R"({"decisionRequired":true,"deliveryPolicy":"defaultBackground","error":"foregroundPointerMovedByUser",)" + common +
           R"("message":")" + std::string(kForegroundPointerMovedByUserMessage) + R"(","operation":"click","status":"outcomeUnknown","windowId":7})"},
      {pointerFailureOf(ComputerPointerRoutingFailure(PointerRoutingCase::foregroundTakenOverByUser)),
       R"({"decisionRequired":true,"deliveryPolicy":"defaultBackground","error":"foregroundTakenOverByUser",)" + common +
           R"("message":")" + std::string(kForegroundTakenOverByUserMessage) + R"(","operation":"click","status":"failed","windowId":7})"},
      {pointerFailureOf(ComputerPointerRoutingFailure(PointerRoutingCase::foregroundHeldForPersonTyping)),
       R"({"decisionRequired":true,"deliveryPolicy":"defaultBackground","error":"foregroundHeldForPersonTyping",)" + common +
           R"("message":")" + std::string(kForegroundHeldForPersonTypingMessage) + R"(","operation":"click","status":"failed","windowId":7})"},
  };
  for (const auto& [failure, expected] : cases) EXPECT_EQ(text(failure.jsonValue()), expected);
}

ComputerKeyboardFailure keyboardFailureOf(ComputerKeyboardRoutingFailure reason) {
  ComputerKeyboardFailure failure;
  failure.windowID = 7;
  failure.reason = std::move(reason);
  return failure;
}

TEST(ComputerKeyboardFailure, Renderings) {
  ComputerKeyboardRoutingFailure changed(KeyboardRoutingCase::inputTargetChanged);
  ComputerKeyboardRoutingFailure processChanged(KeyboardRoutingCase::inputProcessChanged);
  processChanged.expectedProcessID = 10;
  processChanged.actualProcessID = 11;
  changed.primary = processChanged;
  auto changedAfterEvents = changed;
  changedAfterEvents.nativeEventsSubmitted = 3;
  ComputerKeyboardRoutingFailure cleanup(KeyboardRoutingCase::deliveryAndCleanupFailed);
  cleanup.primary = ComputerKeyboardRoutingFailure(KeyboardRoutingCase::windowUnavailable);
  cleanup.cleanup = ComputerKeyboardRoutingFailure(KeyboardRoutingCase::pasteboardRestoreFailed);
  auto foreground = keyboardFailureOf(ComputerKeyboardRoutingFailure(KeyboardRoutingCase::windowOwnerChanged));
  foreground.delivery = ComputerKeyboardDelivery::foreground;
  foreground.focusClickSubmitted = true;
  const std::string head = R"("deliveryPolicy":"defaultBackground",)";
  const std::string counts = R"("eventsSubmitted":0,"failedIndex":0,"focusClickSubmitted":false,)";
  const std::string message =
      "The input target or delivery guard could no longer be verified during this batch. Remaining input was stopped; "
      "earlier input may already have reached the target. Observe the intended window before choosing the next action. "
      "No activation, target switch or replay was performed.";
  const std::pair<ComputerKeyboardFailure, std::string> cases[] = {
      {keyboardFailureOf(changed), R"({"actionReplayAuthorized":false,"actualInputPid":11,"decisionRequired":true,)" + head +
                                       R"("error":"inputTargetChanged","eventsSubmitted":0,"expectedInputPid":10,"failedIndex":0,"focusClickSubmitted":false,"message":")" + message +
                                       R"(","nativeEventsSubmitted":0,"reason":"inputProcessChanged","status":"failed","windowId":7})"},
      {keyboardFailureOf(changedAfterEvents),
       R"({"actionReplayAuthorized":false,"actualInputPid":11,"decisionRequired":true,)" + head + R"("error":"inputTargetChanged","eventsSubmitted":0,"expectedInputPid":10,"failedIndex":0,"focusClickSubmitted":false,"message":")" + message +
           R"(","nativeEventsSubmitted":3,"reason":"inputProcessChanged","status":"outcomeUnknown","windowId":7})"},
      {keyboardFailureOf(cleanup),
       R"({"actionReplayAuthorized":false,"cleanupError":"pasteboardRestoreFailed","decisionRequired":true,)" + head +
           R"("error":"deliveryAndCleanupFailed",)" + counts + R"("primaryError":"windowUnavailable","status":"outcomeUnknown","windowId":7})"},
      {foreground, R"({"actualPid":0,"delivery":"foreground","error":"windowOwnerChanged","eventsSubmitted":0,"expectedPid":0,"failedIndex":0,"focusClickSubmitted":true,"status":"failed","windowId":7})"},
      {keyboardFailureOf(ComputerKeyboardRoutingFailure(KeyboardRoutingCase::keyUnsupported)),
       "{" + head + R"("error":"keyUnsupported",)" + counts + R"("status":"failed","windowId":7})"},
      {keyboardFailureOf(ComputerKeyboardRoutingFailure(KeyboardRoutingCase::foregroundTakenOverByUser)),
       R"({"decisionRequired":true,)" + head + R"("error":"foregroundTakenOverByUser",)" + counts + R"("message":")" +
           std::string(kForegroundTakenOverByUserMessage) + R"(","status":"failed","windowId":7})"},
      {keyboardFailureOf(ComputerKeyboardRoutingFailure(KeyboardRoutingCase::foregroundHeldForPersonTyping)),
       R"({"decisionRequired":true,)" + head + R"("error":"foregroundHeldForPersonTyping",)" + counts + R"("message":")" +
           std::string(kForegroundHeldForPersonTypingMessage) + R"(","status":"failed","windowId":7})"},
  };
  for (const auto& [failure, expected] : cases) EXPECT_EQ(text(failure.jsonValue()), expected);
  EXPECT_EQ(foundation::caseCount<KeyboardRoutingCase>, 41u);
  EXPECT_EQ(foundation::caseCount<PointerRoutingCase>, 35u);
}

}  // namespace
}  // namespace wayfern
