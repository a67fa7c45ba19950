#include "browser_provider/page_operations/reload/page_reload.hpp"

#include "browser_provider/page_operations/navigation/document_replacement.hpp"
#include "browser_provider/page_operations/navigation/page_event_subscription.hpp"
#include "browser_provider/page_operations/reload/reload_observation.hpp"
#include "browser_provider/prepared_sessions/frames/reload_source_read.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

std::expected<ReloadCompletion, Failure> performReload(CorvaneZurireviDebuggerPageSession& session,
                                                       const BrowserPageMainFrame& shown,
                                                       const BrowserPageMainFrame& source,
                                                       const BrowserProgramActionApprovalRequest& approved,
                                                       BrowserProgramInvocationContext& invocation) {
  const auto target = session.target().jsonValue();
  if (shown != source) {
    return std::unexpected(Failure::actionApprovalStale(approved.method, approved.operationDigest,
                                                        "page-document-changed-after-approval", target));
  }
  return withPageEventSubscription(
      session, "unexpected-page-reload-failure", "unexpected-reload-subscription-cleanup-failure",
      [&](const std::string& subscription) -> std::expected<ReloadCompletion, Failure> {
        if (auto enabled = session.sendCommand("Page.enable", foundation::JsonObject{}); !enabled) {
          return std::unexpected(std::move(enabled.error()));
        }
        invocation.invalidatePageState(session.target());
        auto answer = session.sendCommand("Page.reload", foundation::JsonObject{});
        if (!answer) return std::unexpected(markingOutcomeUnknown(answer.error(), approved));
        if (answer->ifObject() == nullptr || !answer->ifObject()->empty()) {
          return std::unexpected(Failure::outcomeUnknownAfterDispatch(approved.method, approved.operationDigest,
                                                                      "Page.reload-response-invalid", target));
        }
        return awaitReloadCompletion(session, subscription, source);
      });
}

}  // namespace

std::expected<BrowserPageMainFrame, Failure> prepareReloadSource(PageSessionConnection& connection,
                                                                 const foundation::Clock& clock,
                                                                 const BrowserPageTarget& target) {
  CorvaneZurireviDebuggerPageSession session(connection, clock, target, CorvaneZurireviPageOperation::history,
                                             clock.now() + kDocumentReplacementDeadline);
  return runReloadSourceRead(session);
}

std::expected<BrowserProgramJSONValue, Failure> reloadPage(PageSessionConnection& connection,
                                                          const foundation::Clock& clock,
                                                          const BrowserPageTarget& target,
                                                          const BrowserProgramActionApprovalRequest& approved,
                                                          BrowserProgramInvocationContext& invocation) {
  const BrowserPageMainFrame* source = approved.reloadSourceDocument();
  if (source == nullptr) {
    return std::unexpected(Failure::workerProtocolViolation("page.reload approval document binding missing"));
  }
  const auto start = clock.now();
  auto completion = runDocumentReplacementSession(
      connection, clock, target, start,
      [&](CorvaneZurireviDebuggerPageSession& prepared, const BrowserPageMainFrame& shown) {
        return performReload(prepared, shown, *source, approved, invocation);
      });
  if (!completion) return std::unexpected(std::move(completion.error()));
  foundation::JsonObject result{{"target", target.jsonValue()},
                                {"operation", "reload"},
                                {"sourceDocument", source->jsonValue()},
                                {"navigation", completion->jsonValue()}};
  addDocumentReplacementClosing(result, elapsedMillisecondsSince(clock, start));
  return BrowserProgramJSONValue(std::move(result));
}

}  // namespace browser_provider
