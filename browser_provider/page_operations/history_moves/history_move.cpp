#include "browser_provider/page_operations/history_moves/history_move.hpp"

#include "browser_provider/approvals/action_approval/browser_page_history_transition.hpp"
#include "browser_provider/page_operations/history_moves/history_transition_read.hpp"
#include "browser_provider/page_operations/navigation/document_replacement.hpp"
#include "browser_provider/page_operations/navigation/page_event_subscription.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

}  // namespace

std::expected<BrowserProgramJSONValue, Failure> moveInHistory(PageSessionConnection& connection,
                                                             const foundation::Clock& clock,
                                                             const BrowserPageTarget& target, bool forward,
                                                             const BrowserProgramActionApprovalRequest& approved,
                                                             BrowserProgramInvocationContext& invocation) {
  const BrowserPageHistoryTransition* approvedTransition = approved.historyTransition();
  if (approvedTransition == nullptr) {
    const std::string method = "browser.page." + std::string(historyDirectionWord(forward));
    return std::unexpected(Failure::workerProtocolViolation(method + " approval history binding missing"));
  }
  const auto start = clock.now();
  auto completion = runDocumentReplacementSession(
      connection, clock, target, start,
      [&](CorvaneZurireviDebuggerPageSession& prepared,
          const BrowserPageMainFrame& previous) -> std::expected<BrowserPageNavigationCompletion, Failure> {
        auto transition = readHistoryTransition(prepared, previous, forward);
        if (!transition) return std::unexpected(std::move(transition.error()));
        if (*transition != *approvedTransition) {
          return std::unexpected(Failure::actionApprovalStale(approved.method, approved.operationDigest,
                                                              "page-history-changed-after-approval",
                                                              target.jsonValue()));
        }
        const auto& destination = approvedTransition->destinationEntry;
        // The answer says nothing of the document the entry shows.
        const auto move = [&]() -> std::expected<bool, Failure> {
          auto answer = prepared.sendCommand("Page.navigateToHistoryEntry",
                                             foundation::JsonObject{{"entryId", destination.entryID}});
          if (!answer) return std::unexpected(markingOutcomeUnknown(answer.error(), approved));
          if (answer->ifObject() == nullptr || !answer->ifObject()->empty()) {
            return std::unexpected(
                Failure::pageNavigationObservationInvalid("Page.navigateToHistoryEntry-response-invalid"));
          }
          return false;
        };
        return replaceDocument(prepared, invocation, previous, destination.url,
                               "unexpected-history-navigation-failure", move);
      });
  if (!completion) return std::unexpected(std::move(completion.error()));
  foundation::JsonObject result{{"target", target.jsonValue()},
                                {"direction", std::string(historyDirectionWord(forward))},
                                {"historyTransition", approvedTransition->jsonValue()},
                                {"navigation", completion->jsonValue()}};
  addDocumentReplacementClosing(result, elapsedMillisecondsSince(clock, start));
  return BrowserProgramJSONValue(std::move(result));
}

}  // namespace browser_provider
