#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

#include <string>

namespace browser_provider {

BrowserProgramFailure mergedCleanupFailure(const CorvaneZurireviDebuggerPageSession& session,
                                           std::optional<BrowserProgramFailure> primaryFailure,
                                           BrowserProgramFailure cleanupFailure) {
  if (!primaryFailure) return detachFailure(session.operation(), cleanupFailure);
  return BrowserProgramFailure::withCleanupFailure(std::move(*primaryFailure), std::string(kPageSessionCleanupStage),
                                                   std::move(cleanupFailure));
}

BrowserProgramFailure unexpectedStepFailure(const CorvaneZurireviDebuggerPageSession& session) {
  return BrowserProgramFailure::pageSnapshotInvalid(std::string(pageOperationName(session.operation())),
                                                    "unexpected-page-read-failure");
}

}  // namespace browser_provider
