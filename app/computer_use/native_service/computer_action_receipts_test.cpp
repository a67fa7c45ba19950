#include "app/computer_use/native_service/computer_action_receipts.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;
using WriteResult = ComputerAccessibilityValueWriteResult;

TEST(ComputerActionReceipts, AccessibilityBatch) {
  EXPECT_EQ(text(accessibilityResultJSON({}, {})), "{}");
  ComputerAccessibilityResult result;
  result.scrolls = {{2, ComputerAccessibilityScrollOutcome::atBoundary, 12.0}};
  result.revealedElements = {{2, "0/4", {1, 2, 3.5, -0.0}}, {3, "0/5", {0, 0, 1, 1}}};
  result.valueWrites = {{1, WriteResult::FocusMethod::pointer, json(R"({"status":"matched"})")}};
  result.textSelections = {{0, 4, 2, ComputerAccessibilityTextSelectionResult::Visibility::offscreen, true}};
  result.menuPreparations = {3};
  EXPECT_EQ(text(accessibilityResultJSON(result, {{2, "e7"}})),
            R"json({"coordinateSpace":"windowLocal","results":[)json"
            R"json({"actionIndex":0,"range":{"length":2,"location":4},"rangeUnit":"utf16","scrollSubmitted":true,"selectionVerified":true,"visibility":"offscreen"},)json"
            R"json({"actionIndex":1,"focusMethod":"pointer","valueVerification":{"status":"matched"},"valueWrite":"accepted"},)json"
            R"json({"actionIndex":2,"position":12.0,"status":"atBoundary"},)json"
            R"json({"actionIndex":2,"bounds":{"height":0,"width":3.5,"x":1,"y":2},"elementId":"e7"},)json"
            R"json({"actionIndex":3,"bounds":{"height":1,"width":1,"x":0,"y":0}},)json"
            R"json({"actionIndex":3,"menuPreparation":"exactWindowForeground"}]})json");

  const std::pair<std::optional<foundation::Json>, bool> verifications[] = {
      {json(R"({"status":"matched"})"), false}, {json(R"({"status":"differs"})"), true}, {json("{}"), true},
      {json(R"({"status":1})"), true},          {json(R"("matched")"), false},           {std::nullopt, false},
  };
  for (const auto& [verification, decision] : verifications) {
    ComputerAccessibilityResult write;
    write.valueWrites = {{0, WriteResult::FocusMethod::notRequired, verification}};
    EXPECT_EQ(accessibilityResultJSON(write, {}).find("decisionRequired") != nullptr, decision);
  }
}

TEST(ComputerActionReceipts, PointerAndKeyboard) {
  using Routing = ComputerKeyboardRoutingFailure;
  EXPECT_EQ(text(pointerReceiptJSON(ComputerPointerResolvedDelivery::background, 0, false)),
            R"({"delivery":"background","inputEventDelivery":"posted"})");
  EXPECT_EQ(text(pointerReceiptJSON(ComputerPointerResolvedDelivery::foreground, 2, true)),
            R"({"actionReplayAuthorized":false,"decisionRequired":true,"delivery":"foreground","dragEffect":"unverified","inputEventDelivery":"posted","message":"Background drag events were posted, but the target application's drag acceptance is not acknowledged. Some native controls and file drags require foreground input. Inspect the target effect before deciding whether to use foreground delivery. No delivery switch or replay was performed.","preparationMutationsSubmitted":2})");

  ComputerKeyboardResult observedButNotRead{ComputerKeyboardDelivery::background,
                                            {Routing(Routing::Case::pasteboardReadNotObserved)},
                                            ComputerPasteboardReadObservation::observed,
                                            {ComputerPasteSettlement::timedOut}};
  EXPECT_EQ(text(keyboardResultJSON(observedButNotRead)),
            R"({"decisionRequired":true,"delivery":"background","inputEventDelivery":"posted","message":"No clipboard data read was observed before the bounded paste wait ended. Verify the target content before choosing the next action; input was not retried.","outcomeUnknown":true,"pasteWait":"timedOut","pasteboardRead":"notObserved","targetEdit":"unverified"})");
  ComputerKeyboardResult twoPastes{ComputerKeyboardDelivery::foreground,
                                   {Routing(Routing::Case::pasteboardRestoreFailed)},
                                   ComputerPasteboardReadObservation::observed,
                                   {ComputerPasteSettlement::applicationNotification, ComputerPasteSettlement::unavailable}};
  EXPECT_EQ(text(keyboardResultJSON(twoPastes)),
            R"({"cleanupWarnings":["pasteboardRestoreFailed"],"delivery":"foreground","inputEventDelivery":"posted","pasteWait":["applicationNotification","unavailable"],"pasteboardRead":"observed","targetEdit":"unverified"})");
  EXPECT_EQ(text(keyboardResultJSON({})), R"({"delivery":"background","inputEventDelivery":"posted"})");
}

}  // namespace
}  // namespace wayfern
