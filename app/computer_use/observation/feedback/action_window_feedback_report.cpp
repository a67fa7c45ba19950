#include "app/computer_use/observation/feedback/action_window_feedback_report.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/computer_use/request_model/computer_bounds.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

using Report = ComputerActionWindowFeedbackReport;

std::unordered_set<WindowIdentity> focusedWindows(const std::vector<ComputerActionFocusResult>& snapshots) {
  std::unordered_set<WindowIdentity> windows;
  for (const auto& snapshot : snapshots) {
    if (snapshot && snapshot->focusedWindow) windows.insert(*snapshot->focusedWindow);
  }
  return windows;
}

bool contains(const std::vector<std::string>& changes, std::string_view word) {
  return std::ranges::find(changes, word) != changes.end();
}

// Target process, "activated", "new", on screen, a layer (higher first) before none, smaller number.
bool reportsBefore(const ComputerActionWindowCandidate& left, const ComputerActionWindowCandidate& right,
                   std::int32_t targetProcessID) {
  const auto rank = [targetProcessID](const ComputerActionWindowCandidate& candidate) {
    return std::tuple(candidate.window.identity.processID != targetProcessID, !contains(candidate.changes, "activated"),
                      !contains(candidate.changes, "new"), !candidate.window.isOnScreen, !candidate.window.layer.has_value(),
                      -candidate.window.layer.value_or(0));
  };
  const auto leftRank = rank(left);
  const auto rightRank = rank(right);
  if (leftRank != rightRank) return leftRank < rightRank;
  return left.window.identity.windowID < right.window.identity.windowID;
}

foundation::JsonObject statusObject(std::string_view status, const ComputerActionWindowStatusContext& context) {
  return foundation::JsonObject{{"status", std::string(status)},
                         {"phase", std::string(foundation::caseName(context.phase))},
                         {"targetWindowId", static_cast<std::int64_t>(context.targetWindowID)},
                         {"elapsedSinceBaselineMs", context.elapsedSinceBaselineMs},
                         {"coverage", "windowMetadataOnly"},
                         {"taskEffect", "unverified"}};
}

foundation::JsonObject resultWithStatus(std::string_view status, const ComputerActionWindowStatusContext& context) {
  return foundation::JsonObject{{"actionWindowObservation", statusObject(status, context)}};
}

foundation::Json candidateJSON(const ComputerActionWindowCandidate& candidate, const ComputerActionWindowMetadata* metadata,
                             std::int32_t targetProcessID, ComputerActionWindowSamplingState state, bool metadataRead) {
  const auto& window = candidate.window;
  foundation::JsonArray changes(candidate.changes.begin(), candidate.changes.end());
  foundation::JsonObject object{{"windowId", static_cast<std::int64_t>(window.identity.windowID)},
                         {"pid", static_cast<std::int64_t>(window.identity.processID)},
                         {"changes", std::move(changes)},
                         {"onScreen", metadata != nullptr ? metadata->isOnScreen : window.isOnScreen},
                         {"sameProcess", window.identity.processID == targetProcessID},
                         {"bounds", boundsJSONValue(metadata != nullptr ? metadata->bounds : window.bounds)}};
  if (window.layer) object["layer"] = *window.layer;
  if (!metadataRead || metadata == nullptr) {
    object["metadataState"] = "unavailable";
  } else if (metadata->bounds != window.bounds || metadata->isOnScreen != window.isOnScreen) {
    object["metadataState"] = "changedAfterSampling";
  } else {
    object["metadataState"] = std::string(foundation::caseName(state));
  }
  if (metadata != nullptr) {
    if (metadata->title) {
      object["title"] = std::string(foundation::text::prefixOfGraphemes(*metadata->title, Report::kMaximumTitleCharacters));
    }
    if (metadata->applicationName) object["application"] = *metadata->applicationName;
    if (metadata->bundleIdentifier) object["bundleIdentifier"] = *metadata->bundleIdentifier;
  }
  return object;
}

}  // namespace

std::vector<ComputerActionWindowCandidate> ComputerActionWindowFeedbackReport::candidates(
    const ComputerActionWindowInventory& before, const std::vector<ComputerActionFocusResult>& beforeFocus,
    const ComputerActionWindowInventory& after, const std::vector<ComputerActionFocusResult>& afterFocus,
    std::int32_t targetProcessID) {
  std::unordered_map<WindowIdentity, const ComputerActionWindowInventoryWindow*> baseline;
  for (const auto& window : before.windows) baseline.try_emplace(window.identity, &window);
  const auto focusedBefore = focusedWindows(beforeFocus);
  const auto focusedAfter = focusedWindows(afterFocus);
  std::vector<ComputerActionWindowCandidate> found;
  for (const auto& window : after.windows) {
    ComputerActionWindowCandidate candidate{window, {}};
    const auto earlier = baseline.find(window.identity);
    if (earlier == baseline.end()) {
      candidate.changes.emplace_back("new");
    } else {
      const auto& previous = *earlier->second;
      if (previous.bounds != window.bounds) candidate.changes.emplace_back("geometry");
      if (previous.isOnScreen != window.isOnScreen) candidate.changes.emplace_back(window.isOnScreen ? "shown" : "hidden");
      if (previous.layer != window.layer) candidate.changes.emplace_back("layer");
    }
    if (focusedAfter.contains(window.identity) && !focusedBefore.contains(window.identity)) {
      candidate.changes.emplace_back("activated");
    }
    if (!candidate.changes.empty()) found.push_back(std::move(candidate));
  }
  std::ranges::stable_sort(found, [targetProcessID](const auto& left, const auto& right) {
    return reportsBefore(left, right, targetProcessID);
  });
  return found;
}

std::vector<std::uint32_t> ComputerActionWindowFeedbackReport::closedWindows(const ComputerActionWindowInventory& before,
                                                                            const ComputerActionWindowInventory& after) {
  std::unordered_set<WindowIdentity> remaining;
  for (const auto& window : after.windows) remaining.insert(window.identity);
  std::vector<std::uint32_t> closed;
  for (const auto& window : before.windows) {
    if (!remaining.contains(window.identity)) closed.push_back(window.identity.windowID);
  }
  return closed;
}

foundation::Json ComputerActionWindowFeedbackReport::decisionResult(std::string_view status,
                                                                  const ComputerActionWindowStatusContext& context) {
  auto result = resultWithStatus(status, context);
  result["decisionRequired"] = true;
  result["actionReplayAuthorized"] = false;
  return result;
}

foundation::Json ComputerActionWindowFeedbackReport::unavailableResult(const ComputerActionWindowInventoryResult& before,
                                                                     const ComputerActionWindowInventoryResult& after,
                                                                     const ComputerActionWindowStatusContext& context) {
  auto result = resultWithStatus("unavailable", context);
  result["decisionRequired"] = true;
  result["actionReplayAuthorized"] = false;
  result["note"] = std::string(kUnavailableNote);
  if (!before) result["beforeError"] = inventoryErrorJSON(before.error());
  if (!after) result["afterError"] = inventoryErrorJSON(after.error());
  return result;
}

foundation::Json ComputerActionWindowFeedbackReport::noChangeResult(const ComputerActionWindowStatusContext& context) {
  auto result = resultWithStatus("noMetadataChangeObserved", context);
  result["actionReplayAuthorized"] = false;
  result["note"] = std::string(kNoChangeNote);
  return result;
}

foundation::Json ComputerActionWindowFeedbackReport::changesResult(
    const std::vector<ComputerActionWindowCandidate>& shown, std::size_t omittedCandidates,
    const std::vector<std::uint32_t>& closed, bool focusPartial, const ComputerActionWindowMetadataResult& metadata,
    std::int32_t targetProcessID, ComputerActionWindowSamplingState state, const ComputerActionWindowStatusContext& context) {
  auto result = resultWithStatus(focusPartial ? "partial" : "changesObserved", context);
  std::unordered_map<WindowIdentity, const ComputerActionWindowMetadata*> byIdentity;
  if (metadata) {
    for (const auto& entry : *metadata) byIdentity.try_emplace(entry.identity, &entry);
  }
  foundation::JsonArray candidates;
  for (const auto& candidate : shown) {
    const auto found = byIdentity.find(candidate.window.identity);
    candidates.push_back(candidateJSON(candidate, found != byIdentity.end() ? found->second : nullptr, targetProcessID, state,
                                       metadata.has_value()));
  }
  result["actionWindowCandidates"] = std::move(candidates);
  result["note"] = std::string(kChangesNote);
  if (omittedCandidates > 0) result["omittedCandidates"] = static_cast<std::int64_t>(omittedCandidates);
  if (!closed.empty()) {
    const auto listed = std::min(closed.size(), kMaximumClosedWindows);
    foundation::JsonArray numbers;
    for (std::size_t index = 0; index < listed; ++index) numbers.emplace_back(static_cast<std::int64_t>(closed[index]));
    result["closedWindowIds"] = std::move(numbers);
    if (closed.size() > listed) result["omittedClosedWindows"] = static_cast<std::int64_t>(closed.size() - listed);
  }
  if (focusPartial) result["focusObservation"] = "partial";
  if (!metadata) result["metadataObservation"] = "unavailable";
  return result;
}

foundation::Json ComputerActionWindowFeedbackReport::inventoryErrorJSON(const ComputerActionWindowInventoryFailure& failure) {
  if (!failure.enumeration) return foundation::JsonObject{{"error", "actionWindowInventoryCancelled"}};
  return failure.enumeration->jsonValue();
}

}  // namespace wayfern
