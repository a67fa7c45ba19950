#include "app/computer_use/inspect/observed_window_read.hpp"

namespace wayfern {

InspectResult<MacOSComputerObservedWindowRead> beginObservedWindowRead(
    const MacOSComputerObservedWindowTarget& target, platform::AccessibilityClient& client, const foundation::Clock& clock,
    const std::stop_token& cancellation, const MacOSComputerWindowResolver& windowResolver,
    std::chrono::duration<double> messagingTimeout) {
  auto diagnostics = std::make_shared<MacOSComputerAXObservationDiagnostics>(client, clock, target.deadline, cancellation);
  MacOSComputerAccessibilityReader reader{.client = &client,
                                          .clock = &clock,
                                          .windowID = target.windowID,
                                          .deadline = target.deadline,
                                          .includesTextSelection = true,
                                          .observationDiagnostics = diagnostics,
                                          .resolvedWindow = std::nullopt,
                                          .cancellation = cancellation};
  auto plain = reader;
  plain.observationDiagnostics.reset();
  if (messagingTimeout.count() > 0) {
    (void)client.setMessagingTimeout(client.applicationElement(target.processID), messagingTimeout.count());
  }
  FOUNDATION_TRY(window, windowResolver.resolveWindowElement(plain.windowID, plain.deadline, plain.cancellation));
  reader.resolvedWindow = window;
  FOUNDATION_TRY(windowFrame, plain.readFrameRequired(window));
  return MacOSComputerObservedWindowRead{std::move(diagnostics), std::move(reader), std::move(window), windowFrame};
}

bool isRetriableWindowRead(const ComputerInspectFailure& failure, std::uint32_t windowID) {
  return failure.kind == ComputerInspectFailure::Case::accessibilityReadFailed && failure.windowID == windowID &&
         (failure.code == AccessibilityFailureCode::Case::invalidUIElement ||
          failure.code == AccessibilityFailureCode::Case::cannotComplete);
}

void fillObservedTree(MacOSComputerVisibleTree& tree, MacOSComputerInspectTraversalState& state,
                      MacOSComputerObservedWindowRead& read, std::int32_t processID) {
  tree.windowID = read.reader.windowID;
  tree.processID = processID;
  tree.windowFrame = read.windowFrame;
  tree.candidates = std::move(state.candidates);
  tree.rootCandidateIndices = std::move(state.rootCandidateIndices);
  read.diagnostics->dropInvalidatedCaches();
  tree.truncated = state.truncated || read.diagnostics->incompleteValue();
  tree.coverageStopReason = state.coverageStopReason ? state.coverageStopReason : read.diagnostics->coverageStopReason();
  tree.relatedWindowIDs.assign(state.relatedWindowIDs.begin(), state.relatedWindowIDs.end());
}

}  // namespace wayfern
