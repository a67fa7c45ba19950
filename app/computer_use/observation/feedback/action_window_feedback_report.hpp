#pragma once
// How a baseline and an after-sample of the window picture become the feedback for the model: the
// candidate windows with their change words, the closed windows, and the JSON results, each holding the
// status object "actionWindowObservation". The feedback describes window metadata only and never says
// the action worked.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/observation/feedback/program_action_window_snapshot.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerActionWindowPhase, afterAction, afterObservation)
FOUNDATION_NAMED_ENUM(ComputerActionWindowSamplingState, unchanged, budgetReached, converged, cancelled, unavailable,
                      sampledAfterObservation)

struct ComputerActionWindowCandidate {
  ComputerActionWindowInventoryWindow window;
  std::vector<std::string> changes;
  friend bool operator==(const ComputerActionWindowCandidate&, const ComputerActionWindowCandidate&) = default;
};

// What the status object says besides its status word.
struct ComputerActionWindowStatusContext {
  ComputerActionWindowPhase phase = ComputerActionWindowPhase::afterAction;
  std::uint32_t targetWindowID = 0;
  std::int64_t elapsedSinceBaselineMs = 0;
};

class ComputerActionWindowFeedbackReport {
 public:
  static constexpr std::size_t kMaximumCandidates = 16;
  static constexpr std::size_t kMaximumClosedWindows = 16;
  static constexpr std::size_t kMaximumTitleCharacters = 240;

  static constexpr std::string_view kUnavailableNote =
      "Window changes could not be compared; this does not determine action success.";
  static constexpr std::string_view kNoChangeNote =
      "No window metadata change was observed in this bounded sample. This does not prove that input had no effect or "
      "that no window will appear later. If the intended result is absent, explicitly discover and read relevant windows "
      "before deciding whether to repeat input.";
  static constexpr std::string_view kChangesNote =
      "Window metadata changes observed after this action. This feedback does not include window contents. The listed "
      "windows may contain content absent from the target window's screenshot. These changes do not establish a window's "
      "task relevance, a successor binding, action success, or permission to act.";

  // The windows of the sample with at least one change word, in report order.
  static std::vector<ComputerActionWindowCandidate> candidates(const ComputerActionWindowInventory& before,
                                                               const std::vector<ComputerActionFocusResult>& beforeFocus,
                                                               const ComputerActionWindowInventory& after,
                                                               const std::vector<ComputerActionFocusResult>& afterFocus,
                                                               std::int32_t targetProcessID);
  // Baseline windows missing from the sample, in baseline order.
  static std::vector<std::uint32_t> closedWindows(const ComputerActionWindowInventory& before,
                                                  const ComputerActionWindowInventory& after);

  // "cancelledAfterAction", "targetProcessUnavailableAfterAction", "targetProcessChangedAfterAction".
  static foundation::Json decisionResult(std::string_view status, const ComputerActionWindowStatusContext& context);
  static foundation::Json unavailableResult(const ComputerActionWindowInventoryResult& before,
                                          const ComputerActionWindowInventoryResult& after,
                                          const ComputerActionWindowStatusContext& context);
  static foundation::Json noChangeResult(const ComputerActionWindowStatusContext& context);
  // `candidates` at most the 16 shown; `metadata` their metadata read (or its failure).
  static foundation::Json changesResult(const std::vector<ComputerActionWindowCandidate>& shown, std::size_t omittedCandidates,
                                      const std::vector<std::uint32_t>& closed, bool focusPartial,
                                      const ComputerActionWindowMetadataResult& metadata, std::int32_t targetProcessID,
                                      ComputerActionWindowSamplingState state, const ComputerActionWindowStatusContext& context);

  // {"error": "actionWindowInventoryCancelled"} or the list failure's rendering.
  static foundation::Json inventoryErrorJSON(const ComputerActionWindowInventoryFailure& failure);
};

}  // namespace wayfern
