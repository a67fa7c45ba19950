#include "app/computer_use/program_host/computer_program_action_window_observations.hpp"

#include <algorithm>

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

constexpr std::string_view kActionWindowNote =
    "Bounded window metadata observations after program actions and subsequent content reads; no other window contents "
    "are read. Candidates may contain content absent from the target screenshot. Merged changes are historical signals; "
    "rows retain their latest observed metadata, not a fresh final inventory. Closed-window notices and omitted counts "
    "describe coverage. noMetadataChangeObserved does not prove input had no effect or that no window will appear later. "
    "If the intended result is absent, discover and read relevant windows before deciding whether to repeat input. "
    "Metadata does not establish task relevance, a successor binding, action success, or permission to act.";
constexpr std::string_view kActionWindowBudgetText = "Action window feedback exceeded its budget; observations are incomplete.";

// Sorted keys and unescaped slashes, as the answer's other values are shown.
std::string feedbackText(const foundation::Json& value) {
  return foundation::writeJson(value, {.escapeSlash = false}).value_or("resultEncodingFailed");
}

void mergeCandidateChanges(const foundation::Json& oldRow, foundation::JsonObject& candidate) {
  const auto* oldObject = oldRow.ifObject();
  if (oldObject == nullptr) return;
  const auto* oldChanges = findMember(*oldObject, "changes");
  auto found = candidate.find("changes");
  if (oldChanges == nullptr || oldChanges->ifArray() == nullptr || found == candidate.end() ||
      found->second.ifArray() == nullptr) {
    return;
  }
  foundation::JsonArray merged = *oldChanges->ifArray();
  for (const auto& change : *found->second.ifArray()) {
    if (std::find(merged.begin(), merged.end(), change) == merged.end()) merged.push_back(change);
  }
  found->second = std::move(merged);
}

}  // namespace

void ComputerProgramActionWindowObservations::record(const foundation::Json& feedback, std::int64_t operationCount) {
  const auto* object = feedback.ifObject();
  if (object == nullptr) return;
  if (const auto* candidates = findMember(*object, "actionWindowCandidates");
      candidates != nullptr && candidates->ifArray() != nullptr) {
    for (const auto& entry : *candidates->ifArray()) {
      const auto* candidateObject = entry.ifObject();
      if (candidateObject == nullptr) continue;
      const auto* windowID = findMember(*candidateObject, "windowId");
      const auto* processID = findMember(*candidateObject, "pid");
      if (windowID == nullptr || windowID->ifInteger() == nullptr || processID == nullptr ||
          processID->ifInteger() == nullptr) {
        continue;
      }
      const auto key = std::to_string(*processID->ifInteger()) + ":" + std::to_string(*windowID->ifInteger());
      auto existing = rows_.find(key);
      if (existing == rows_.end()) {
        if (order_.size() >= kMaximumRows) {
          ++omitted_;
          continue;
        }
        order_.push_back(key);
      }
      foundation::JsonObject candidate = *candidateObject;
      if (existing != rows_.end()) mergeCandidateChanges(existing->second, candidate);
      candidate["lastObservedAfterCall"] = operationCount;
      rows_[key] = foundation::Json(std::move(candidate));
    }
  }
  foundation::JsonObject rest = *object;
  rest.erase("actionWindowCandidates");
  rest.erase("note");
  if (rest.empty()) return;
  rest["observedAfterCall"] = operationCount;
  const auto text = feedbackText(foundation::Json(std::move(rest)));
  if (std::find(notices_.begin(), notices_.end(), text) != notices_.end()) return;
  if (notices_.size() >= kMaximumNotices) {
    ++omitted_;
    return;
  }
  notices_.emplace_back(foundation::text::prefixOfGraphemes(text, kMaximumNoticeCharacters));
}

std::optional<ComputerToolContentItem> ComputerProgramActionWindowObservations::item() const {
  if (rows_.empty() && notices_.empty() && omitted_ == 0) return std::nullopt;
  std::vector<std::string> ordered;
  for (const bool sameProcessGroup : {true, false}) {
    for (const auto& key : order_) {
      const auto row = rows_.find(key);
      if (row == rows_.end() || row->second.ifObject() == nullptr) continue;
      const auto* sameProcess = findMember(*row->second.ifObject(), "sameProcess");
      const bool isSameProcess = sameProcess != nullptr && sameProcess->ifBool() != nullptr && *sameProcess->ifBool();
      if (isSameProcess == sameProcessGroup) ordered.push_back(key);
    }
  }
  const auto shown = std::min(ordered.size(), kShownRows);
  foundation::JsonArray taken;
  for (std::size_t index = 0; index < shown; ++index) taken.push_back(rows_.at(ordered[index]));
  auto omitted = omitted_ + static_cast<std::int64_t>(ordered.size() - shown);
  foundation::JsonArray notices(notices_.begin(), notices_.end());
  for (;;) {
    const auto text = feedbackText(foundation::JsonObject{{"actionWindowCandidates", taken},
                                                                               {"observationNotices", notices},
                                                                               {"omittedObservations", omitted},
                                                                               {"note", std::string(kActionWindowNote)}});
    if (text.size() <= kMaximumItemBytes) return ComputerToolContentItem::inputText(text);
    if (taken.empty()) return ComputerToolContentItem::inputText(std::string(kActionWindowBudgetText));
    taken.pop_back();
    ++omitted;
  }
}

void ComputerProgramActionWindowObservations::endCell() {
  rows_.clear();
  order_.clear();
  notices_.clear();
}

}  // namespace wayfern
