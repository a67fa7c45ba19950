#include "browser_provider/page_operations/navigation/document_replacement.hpp"

#include "browser_provider/page_operations/navigation/navigation_observation.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

constexpr std::string_view kSubscriptionCleanupUnexpected = "unexpected-navigation-subscription-cleanup-failure";

}  // namespace

foundation::Json BrowserPageNavigationCompletion::jsonValue() const {
  return foundation::JsonObject{{"kind", kind},
                                {"triggeringEvent", triggeringEvent},
                                {"previousDocument", previousFrame.jsonValue()},
                                {"currentDocument", currentFrame.jsonValue()}};
}

BrowserProgramFailure markingOutcomeUnknown(const BrowserProgramFailure& failure,
                                            const BrowserProgramActionApprovalRequest& approved) {
  if (!failure.brokerRequestWasFullyWritten()) return failure;
  return replaceStepFailure(failure, BrowserProgramFailure::outcomeUnknownAfterDispatch(
                                         approved.method, approved.operationDigest, failure.code(),
                                         approved.target.jsonValue()));
}

std::expected<BrowserPageNavigationCompletion, BrowserProgramFailure> replaceDocument(
    CorvaneZurireviDebuggerPageSession& session, BrowserProgramInvocationContext& invocation,
    const BrowserPageMainFrame& previous, std::string_view requestedURL, std::string_view unexpectedEvidence,
    const DocumentReplacementCommand& command) {
  return withPageEventSubscription(
      session, unexpectedEvidence, kSubscriptionCleanupUnexpected,
      [&](const std::string& subscription) -> std::expected<BrowserPageNavigationCompletion, BrowserProgramFailure> {
        // Page.enable's answer says nothing the observation needs.
        if (auto enabled = session.sendCommand("Page.enable", foundation::JsonObject{}); !enabled) {
          return std::unexpected(std::move(enabled.error()));
        }
        invocation.invalidatePageState(session.target());
        auto sent = command();
        if (!sent) return std::unexpected(std::move(sent.error()));
        auto trigger = awaitNavigationCompletion(session, subscription, previous, requestedURL, *sent);
        if (!trigger) return std::unexpected(std::move(trigger.error()));
        auto current = fetchFrameTree(session);
        if (!current) return std::unexpected(std::move(current.error()));
        const bool sameDocument = trigger->method == "Page.navigatedWithinDocument";
        return BrowserPageNavigationCompletion{sameDocument ? "sameDocument" : "newDocument", trigger->method,
                                               previous, std::move(*current)};
      });
}

void addDocumentReplacementClosing(foundation::JsonObject& result, std::int64_t elapsedMilliseconds) {
  result.insert_or_assign("elapsedMilliseconds", elapsedMilliseconds < 0 ? 0 : elapsedMilliseconds);
  result.insert_or_assign("contentTrust", "untrustedBrowserContent");
  result.insert_or_assign("uncertainty", foundation::JsonArray{});
  result.insert_or_assign("availableNextSteps", foundation::JsonArray{"browser.page.inspect", "browser.page.waitFor"});
  result.insert_or_assign("decisionRequired", false);
  result.insert_or_assign("status", "succeeded");
}

}  // namespace browser_provider
