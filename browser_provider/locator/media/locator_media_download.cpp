#include "browser_provider/locator/media/locator_media_download.hpp"

#include <exception>
#include <utility>

#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/locator/resolution/locator_element_resolution.hpp"
#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Outcome = std::expected<BrowserProgramJSONValue, Failure>;

Failure staleApproval(const LocatorMediaDownload& download, std::string reason) {
  return Failure::actionApprovalStale(download.approval.method, download.approval.operationDigest, std::move(reason),
                                      download.binding.target.jsonValue());
}

// Resolution and identity failures: anything but a cancellation or an unknown outcome means the approval
// no longer holds, named by the code of what failed.
Failure asStaleApproval(const LocatorMediaDownload& download, const Failure& failure) {
  return replaceStepFailure(failure, staleApproval(download, failure.innermostFailure().code()));
}

bool sameScope(const std::optional<BrowserLocatorFrameScope>& a, const std::optional<BrowserLocatorFrameScope>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

std::expected<BrowserPageLocatedElement, Failure> locateApprovedElement(CorvaneZurireviDebuggerPageSession& session,
                                                                        const LocatorMediaDownload& download) {
  auto located = resolveLocatorElement(session, download.binding.target, download.approval.method, download.plan,
                                       download.resolutionDeadline, download.binding.mainFrame);
  if (!located) return std::unexpected(asStaleApproval(download, located.error()));
  const auto& binding = download.binding;
  if (!sameScope(located->frameScope, binding.frameScope) || located->backendDOMNodeID != binding.backendDOMNodeID ||
      located->role != binding.role || located->name != binding.name) {
    return std::unexpected(
        asStaleApproval(download, Failure::stalePageReference("locator-download-element-identity-changed")));
  }
  return located;
}

// The object is resolved by the element primitives; only an answer without an object id is this step's own.
ElementObjectInstance mediaElementObjects(const LocatorMediaDownload& download) {
  ElementObjectInstance instance;
  instance.failureCase = Failure::Case::actionApprovalStale;
  instance.failure = [&download](ElementObjectStep, std::string) {
    return staleApproval(download, "locator-download-target-changed-before-dispatch");
  };
  return instance;
}

std::optional<Failure> releaseMediaObject(CorvaneZurireviDebuggerPageSession& session, const ElementObject& element) {
  auto answer = session.sendCommand("Runtime.releaseObject", foundation::JsonObject{{"objectId", element.objectID}},
                                    std::nullopt, {}, element.route);
  if (!answer) return std::move(answer.error());
  if (answer->ifObject() == nullptr || !answer->ifObject()->empty()) {
    return Failure::workerProtocolViolation("media object release invalid");
  }
  return std::nullopt;
}

std::string outcomeText(const Outcome& outcome) {
  if (!outcome) return failureEvidenceText(outcome.error());
  return encodedData(*outcome).value_or("{}");
}

}  // namespace

Outcome runLocatorMediaDownload(CorvaneZurireviDebuggerPageSession& session, const LocatorMediaDownload& download) {
  auto located = locateApprovedElement(session, download);
  if (!located) return std::unexpected(std::move(located.error()));
  auto element = resolveElementObject(session, mediaElementObjects(download), located->backendDOMNodeID,
                                      located->frameScope);
  if (!element) return std::unexpected(std::move(element.error()));
  bool dispatched = false;
  const MediaDownloadTrigger trigger{download.binding, *located, download.approval, download.invocation,
                                     download.hooks};
  // The object is released whatever the trigger does, a hook that throws included.
  Outcome outcome;
  try {
    outcome = triggerLocatorMediaDownload(session, trigger, element->objectID, element->route, dispatched);
  } catch (const std::exception&) {
    outcome = std::unexpected(dispatched ? Failure::outcomeUnknownAfterDispatch(
                                               download.approval.method, download.approval.operationDigest,
                                               "media-download-unexpected-failure", download.binding.target.jsonValue())
                                         : Failure::workerProtocolViolation("unexpected media download failure"));
  }
  const auto release = releaseMediaObject(session, *element);
  if (!release) return outcome;
  auto evidence = "operation=" + outcomeText(outcome) + "; release=" + failureEvidenceText(*release);
  if (dispatched) {
    return std::unexpected(Failure::outcomeUnknownAfterDispatch(download.approval.method,
                                                                download.approval.operationDigest, std::move(evidence),
                                                                download.binding.target.jsonValue()));
  }
  return std::unexpected(Failure::pageSnapshotInvalid(download.approval.method, std::move(evidence)));
}

}  // namespace browser_provider
