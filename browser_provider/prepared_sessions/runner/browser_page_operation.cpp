#include "browser_provider/prepared_sessions/runner/browser_page_operation.hpp"

#include <string>

#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

// The operation's own failure for a cleanup that failed after its input went out; none for the
// operations that report the cleanup failure unchanged.
std::optional<BrowserProgramFailure> inputOperationFailure(CorvaneZurireviPageOperation operation,
                                                           std::string evidence) {
  using Operation = CorvaneZurireviPageOperation;
  switch (operation) {
    case Operation::click:
      return BrowserProgramFailure::pageClickFailed(BrowserPageClickFailureKind::debuggerCleanupFailed,
                                                    std::move(evidence), true, true);
    case Operation::move:
      return BrowserProgramFailure::pagePointerMoveFailed(BrowserPagePointerMoveFailureKind::debuggerCleanupFailed,
                                                          std::move(evidence), true);
    case Operation::scroll:
      return BrowserProgramFailure::pageScrollFailed(BrowserPageScrollFailureKind::debuggerCleanupFailed,
                                                     std::move(evidence), true, true, true);
    case Operation::press:
      return BrowserProgramFailure::pagePressFailed(BrowserPagePressFailureKind::debuggerCleanupFailed,
                                                    std::move(evidence), true, true);
    case Operation::fill:
      return BrowserProgramFailure::pageFillFailed(BrowserPageFillFailureKind::debuggerCleanupFailed,
                                                   std::move(evidence), true);
    case Operation::select:
      return BrowserProgramFailure::pageSelectFailed(BrowserPageSelectFailureKind::debuggerCleanupFailed,
                                                     std::move(evidence), true, true, true);
    case Operation::setChecked:
      return BrowserProgramFailure::pageSetCheckedFailed(BrowserPageSetCheckedFailureKind::debuggerCleanupFailed,
                                                         std::move(evidence), true, true);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string_view pageOperationName(CorvaneZurireviPageOperation operation) { return foundation::caseName(operation); }

std::optional<CorvaneZurireviPageOperation> pageOperationFromName(std::string_view name) {
  return foundation::caseFromName<CorvaneZurireviPageOperation>(name);
}

bool isMutatingPageOperation(CorvaneZurireviPageOperation operation) {
  return operation >= CorvaneZurireviPageOperation::history;
}

BrowserProgramFailure detachFailure(CorvaneZurireviPageOperation operation,
                                    const BrowserProgramFailure& cleanupFailure) {
  auto replacement = inputOperationFailure(operation, cleanupFailure.code());
  if (!replacement) return cleanupFailure;
  return BrowserProgramFailure::withCleanupFailure(replaceStepFailure(cleanupFailure, *replacement),
                                                   std::string(kPageSessionCleanupStage), cleanupFailure);
}

}  // namespace browser_provider
