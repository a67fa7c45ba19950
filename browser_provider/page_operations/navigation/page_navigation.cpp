#include "browser_provider/page_operations/navigation/page_navigation.hpp"

#include "browser_provider/page_operations/navigation/document_replacement.hpp"
#include "browser_provider/page_operations/navigation/page_event_subscription.hpp"
#include "browser_provider/values/identifier/bounded_identifier.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

Failure observationInvalid(std::string evidence) {
  return Failure::pageNavigationObservationInvalid(std::move(evidence));
}

}  // namespace

std::expected<void, Failure> validateNavigateResponse(const foundation::Json& response, std::string_view requestedURL,
                                                     std::string_view frameID) {
  const std::string* frame = response.ifObject() != nullptr ? response.findString("frameId") : nullptr;
  if (frame == nullptr || !isBoundedIdentifier(*frame) || *frame != frameID) {
    return std::unexpected(observationInvalid("Page.navigate-response-invalid"));
  }
  // The browser ends a download's navigation with an error text as well: the download is what happened.
  if (const foundation::Json* download = response.find("isDownload");
      download != nullptr && download->ifBool() != nullptr && *download->ifBool()) {
    return std::unexpected(Failure::pageNavigationBecameDownload(std::string(requestedURL)));
  }
  if (const std::string* error = response.findString("errorText"); error != nullptr && !error->empty()) {
    return std::unexpected(Failure::pageNavigationRejected(std::string(requestedURL), *error));
  }
  if (const std::string* loader = response.findString("loaderId"); loader != nullptr && !isBoundedIdentifier(*loader)) {
    return std::unexpected(observationInvalid("Page.navigate-loader-id-invalid"));
  }
  return {};
}

std::expected<BrowserProgramJSONValue, Failure> navigatePage(PageSessionConnection& connection,
                                                            const foundation::Clock& clock,
                                                            const BrowserPageNavigationRequest& request,
                                                            const BrowserProgramActionApprovalRequest& approved,
                                                            BrowserProgramInvocationContext& invocation) {
  const auto start = clock.now();
  auto completion = runDocumentReplacementSession(
      connection, clock, request.target, start,
      [&](CorvaneZurireviDebuggerPageSession& prepared,
          const BrowserPageMainFrame& previous) -> std::expected<BrowserPageNavigationCompletion, Failure> {
        const auto navigate = [&]() -> std::expected<bool, Failure> {
          auto answer = prepared.sendCommand("Page.navigate", foundation::JsonObject{{"url", request.url}});
          if (!answer) return std::unexpected(markingOutcomeUnknown(answer.error(), approved));
          if (auto valid = validateNavigateResponse(*answer, request.url, previous.frameID); !valid) {
            return std::unexpected(std::move(valid.error()));
          }
          // The browser names a loader only for a navigation to a new document.
          return answer->findString("loaderId") != nullptr;
        };
        return replaceDocument(prepared, invocation, previous, request.url, "unexpected-navigation-failure", navigate);
      });
  if (!completion) return std::unexpected(std::move(completion.error()));
  foundation::JsonObject result{{"target", request.target.jsonValue()},
                                {"requestedUrl", request.url},
                                {"navigation", completion->jsonValue()}};
  addDocumentReplacementClosing(result, elapsedMillisecondsSince(clock, start));
  return BrowserProgramJSONValue(std::move(result));
}

}  // namespace browser_provider
