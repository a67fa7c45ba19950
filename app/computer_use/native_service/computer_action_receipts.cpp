#include "app/computer_use/native_service/computer_action_receipts.hpp"

#include <algorithm>
#include <vector>

namespace wayfern {
namespace {

using IndexedRecord = std::pair<std::int64_t, foundation::Json>;

foundation::JsonObject recordAt(std::int64_t actionIndex) { return foundation::JsonObject{{"actionIndex", actionIndex}}; }

// A verification that is an object without "status": "matched" leaves the write for the model to judge.
bool verificationNeedsDecision(const std::optional<foundation::Json>& verification) {
  if (!verification) return false;
  const auto* object = verification->ifObject();
  if (object == nullptr) return false;
  const auto* status = foundation::findString(*object, "status");
  return object->empty() || status == nullptr || *status != "matched";
}

}  // namespace

std::pair<std::int64_t, foundation::Json> textSelectionResultJSON(const ComputerAccessibilityTextSelectionResult& selection) {
  auto object = recordAt(selection.actionIndex);
  object.emplace("selectionVerified", true);
  object.emplace("range", foundation::Json(foundation::JsonObject{{"location", selection.location}, {"length", selection.length}}));
  object.emplace("rangeUnit", "utf16");
  object.emplace("visibility", foundation::caseName(selection.visibility));
  object.emplace("scrollSubmitted", selection.scrollSubmitted);
  return {selection.actionIndex, foundation::Json(std::move(object))};
}

foundation::Json accessibilityResultJSON(const ComputerAccessibilityResult& result,
                                         const std::map<std::int64_t, std::string>& publicElementIDsByActionIndex) {
  std::vector<IndexedRecord> records;
  for (const auto& scroll : result.scrolls) {
    auto object = recordAt(scroll.actionIndex);
    object.emplace("status", foundation::caseName(scroll.outcome));
    if (scroll.position) object.emplace("position", *scroll.position);
    records.emplace_back(scroll.actionIndex, foundation::Json(std::move(object)));
  }
  for (const auto& revealed : result.revealedElements) {
    auto object = recordAt(revealed.actionIndex);
    object.emplace("bounds", boundsJSONValue(revealed.bounds));
    if (const auto id = publicElementIDsByActionIndex.find(revealed.actionIndex); id != publicElementIDsByActionIndex.end()) {
      object.emplace("elementId", id->second);
    }
    records.emplace_back(revealed.actionIndex, foundation::Json(std::move(object)));
  }
  for (const auto& selection : result.textSelections) records.push_back(textSelectionResultJSON(selection));
  for (const auto& write : result.valueWrites) {
    auto object = recordAt(write.actionIndex);
    object.emplace("focusMethod", foundation::caseName(write.focusMethod));
    object.emplace("valueWrite", "accepted");
    if (write.valueVerification) object.emplace("valueVerification", *write.valueVerification);
    records.emplace_back(write.actionIndex, foundation::Json(std::move(object)));
  }
  for (const auto index : result.menuPreparations) {
    auto object = recordAt(index);
    object.emplace("menuPreparation", "exactWindowForeground");
    records.emplace_back(index, foundation::Json(std::move(object)));
  }
  std::stable_sort(records.begin(), records.end(), [](const IndexedRecord& a, const IndexedRecord& b) { return a.first < b.first; });

  foundation::JsonObject receipt;
  if (!records.empty()) {
    foundation::JsonArray list;
    list.reserve(records.size());
    for (auto& record : records) list.push_back(std::move(record.second));
    receipt.emplace("results", foundation::Json(std::move(list)));
  }
  const bool undecided = std::any_of(result.valueWrites.begin(), result.valueWrites.end(),
                                     [](const auto& write) { return verificationNeedsDecision(write.valueVerification); });
  if (undecided) receipt.emplace("decisionRequired", true);
  if (!result.revealedElements.empty()) receipt.emplace("coordinateSpace", "windowLocal");
  return foundation::Json(std::move(receipt));
}

foundation::Json pointerReceiptJSON(ComputerPointerResolvedDelivery delivery, std::int64_t preparationMutationsSubmitted,
                                    bool backgroundDragEffectUnverified) {
  foundation::JsonObject receipt{{"delivery", foundation::caseName(delivery)}, {"inputEventDelivery", "posted"}};
  if (preparationMutationsSubmitted > 0) receipt.emplace("preparationMutationsSubmitted", preparationMutationsSubmitted);
  if (backgroundDragEffectUnverified) {
    receipt.emplace("dragEffect", "unverified");
    receipt.emplace("decisionRequired", true);
    receipt.emplace("actionReplayAuthorized", false);
    receipt.emplace("message",
                    "Background drag events were posted, but the target application's drag acceptance is not "
                    "acknowledged. Some native controls and file drags require foreground input. Inspect the target "
                    "effect before deciding whether to use foreground delivery. No delivery switch or replay was performed.");
  }
  return foundation::Json(std::move(receipt));
}

foundation::Json keyboardResultJSON(const ComputerKeyboardResult& result) {
  using Read = ComputerPasteboardReadObservation;
  foundation::JsonObject receipt{{"delivery", foundation::caseName(result.delivery)}, {"inputEventDelivery", "posted"}};
  if (result.pasteboardRead != Read::notRequested) {
    receipt.emplace("pasteboardRead", foundation::caseName(result.pasteboardRead));
    receipt.emplace("targetEdit", "unverified");
  }
  if (result.pasteSettlements.size() == 1) {
    receipt.emplace("pasteWait", foundation::caseName(result.pasteSettlements.front()));
  } else if (!result.pasteSettlements.empty()) {
    foundation::JsonArray settlements;
    for (const auto settlement : result.pasteSettlements) settlements.emplace_back(foundation::caseName(settlement));
    receipt.emplace("pasteWait", foundation::Json(std::move(settlements)));
  }
  foundation::JsonArray cleanupWarnings;
  bool readNotObserved = false;
  for (const auto& warning : result.warnings) {
    if (warning.kind == ComputerKeyboardRoutingFailure::Case::pasteboardReadNotObserved) {
      readNotObserved = true;
    } else {
      cleanupWarnings.emplace_back(warning.errorCode());
    }
  }
  if (!cleanupWarnings.empty()) receipt.emplace("cleanupWarnings", foundation::Json(std::move(cleanupWarnings)));
  if (readNotObserved) {
    receipt.insert_or_assign("pasteboardRead", "notObserved");
    receipt.emplace("outcomeUnknown", true);
    receipt.emplace("decisionRequired", true);
    receipt.emplace("message",
                    "No clipboard data read was observed before the bounded paste wait ended. Verify the target content "
                    "before choosing the next action; input was not retried.");
  }
  return foundation::Json(std::move(receipt));
}

}  // namespace wayfern
