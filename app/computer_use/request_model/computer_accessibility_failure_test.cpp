#include "app/computer_use/request_model/computer_accessibility_failure.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/computer_accessibility_text_selection.hpp"
#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::text;
using BatchFailure = ComputerAccessibilityFailure;
using BatchFailureCase = ComputerAccessibilityFailure::Case;

BatchFailure onElement(BatchFailureCase kind) {
  BatchFailure failure(kind, 2, 1);
  failure.windowID = 7;
  failure.elementID = "0/4";
  return failure;
}

BatchFailure operationFailed(AccessibilityFailureCode code) {
  auto failure = onElement(BatchFailureCase::operationFailed);
  failure.operation = "AXPress";
  failure.code = code;
  return failure;
}

TEST(ComputerAccessibilityFailure, Renderings) {
  auto cancelled = onElement(BatchFailureCase::cancelled);
  auto unresolved = onElement(BatchFailureCase::unresolvedElementID);
  BatchFailure prerequisite(BatchFailureCase::prerequisite, 0, 0);
  prerequisite.inspection = ComputerInspectFailure(ComputerInspectFailure::Case::windowUnavailable, 7);
  auto reveal = onElement(BatchFailureCase::revealUnverified);
  auto revealAt = reveal;
  revealAt.bounds = ComputerWindowLocalBounds{1, 2, 3.5, 4};
  auto mismatch = onElement(BatchFailureCase::valueTypeMismatch);
  mismatch.attribute = "AXValue";
  mismatch.expected = ComputerAccessibilityValueType::number;
  mismatch.actual = ComputerAccessibilityValueType::string;
  auto focus = onElement(BatchFailureCase::textFocusFailed);
  focus.textFocus = ComputerTextFocusFailure{ComputerTextFocusFailure::Case::accessibility, std::nullopt,
                                             AccessibilityFailureCode::unknown(-1), std::nullopt};
  auto activation = onElement(BatchFailureCase::activationFocusFailed);
  activation.cause = foundation::Json(foundation::JsonObject{{"step", "raise"}});
  activation.actionAttempted = true;

  const std::string shortNote = "This operation was not accepted; actionsAccepted counts earlier operations only.";
  const std::string longNote =
      "This operation may have taken effect; actionsAccepted counts earlier operations only. Observe the target "
      "before deciding any further action; do not replay solely because this call failed.";
  const std::pair<BatchFailure, std::string> cases[] = {
      {cancelled, R"({"actionsAccepted":1,"error":"cancelled","failedIndex":2,"windowId":7})"},
      {unresolved, R"({"actionsAccepted":1,"error":"elementIdUnresolved","failedIndex":2,"windowId":7})"},
      {prerequisite,
       R"({"actionsAccepted":0,"cause":{"error":"windowUnavailable","windowId":7},"error":"accessibilityPrerequisiteFailed","failedIndex":0})"},
      {operationFailed(AccessibilityFailureCode::Case::actionUnsupported),
       R"({"actionsAccepted":1,"code":"actionUnsupported","decisionRequired":true,"elementId":"0/4","error":"operationFailed","failedIndex":2,"note":")" +
           shortNote + R"(","operation":"AXPress","operationAcceptance":"notAccepted","status":"failed","windowId":7})"},
      {operationFailed(AccessibilityFailureCode::Case::cannotComplete),
       R"({"actionsAccepted":1,"code":"cannotComplete","decisionRequired":true,"elementId":"0/4","error":"operationFailed","failedIndex":2,"note":")" +
           longNote + R"(","operation":"AXPress","operationAcceptance":"unknown","status":"outcomeUnknown","windowId":7})"},
      {operationFailed(AccessibilityFailureCode::unknown(-25299)),
       R"({"actionsAccepted":1,"code":"unknown","decisionRequired":true,"elementId":"0/4","error":"operationFailed","failedIndex":2,"note":")" +
           longNote +
           R"(","operation":"AXPress","operationAcceptance":"unknown","rawCode":-25299,"status":"outcomeUnknown","windowId":7})"},
      {reveal,
       R"({"actionsAccepted":1,"elementId":"0/4","error":"revealUnverified","failedIndex":2,"status":"outcomeUnknown","visibility":"offscreenOrUnknown","windowId":7})"},
      {revealAt,
       R"({"actionsAccepted":1,"bounds":{"height":4,"width":3.5,"x":1,"y":2},"coordinateSpace":"windowLocal","elementId":"0/4","error":"revealUnverified","failedIndex":2,"status":"outcomeUnknown","visibility":"offscreenOrUnknown","windowId":7})"},
      {mismatch,
       R"({"actionsAccepted":1,"actualType":"string","attribute":"AXValue","elementId":"0/4","error":"valueTypeMismatch","expectedType":"number","failedIndex":2,"windowId":7})"},
      {focus,
       R"({"actionsAccepted":1,"cause":{"code":"unknown","error":"focusAttributeFailed","rawCode":-1},"decisionRequired":true,"elementId":"0/4","error":"textFocusFailed","failedIndex":2,"focusMayHaveChanged":true,"valueWriteAttempted":false,"windowId":7})"},
      {activation,
       R"({"actionAttempted":true,"actionsAccepted":1,"cause":{"step":"raise"},"decisionRequired":true,"elementId":"0/4","error":"activationFocusFailed","failedIndex":2,"focusMayHaveChanged":true,"windowId":7})"},
  };
  for (const auto& [failure, expected] : cases) EXPECT_EQ(text(failure.jsonValue()), expected);
}

TEST(ComputerAccessibilityTextSelection, AppendsPresentFieldsReplacingOldOnes) {
  using Selection = ComputerAccessibilityTextSelection;
  const std::pair<Selection, std::string> cases[] = {
      {{}, R"({"selectedText":"old"})"},
      {{std::string("new"), false, std::nullopt, std::vector<ComputerAccessibilityTextRange>{}},
       R"({"selectedText":"new","selectedTextRanges":[]})"},
      {{std::nullopt, true, ComputerAccessibilityTextRange{3, 2}, std::vector<ComputerAccessibilityTextRange>{{0, 1}, {3, 2}}},
       R"({"selectedText":"old","selectedTextRange":{"length":2,"location":3},"selectedTextRanges":[{"length":1,"location":0},{"length":2,"location":3}],"selectedTextTruncated":true})"},
  };
  for (const auto& [selection, expected] : cases) {
    foundation::JsonObject object{{"selectedText", "old"}};
    selection.appendJSONFields(object);
    EXPECT_EQ(text(foundation::Json(std::move(object))), expected);
  }
}

}  // namespace
}  // namespace wayfern
