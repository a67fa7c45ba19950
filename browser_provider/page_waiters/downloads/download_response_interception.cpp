// The waiter's judgement of the debugger events: which paused response is the download, which redirects
// it follows, and whether the source document is still the one the download is expected from.
#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"
#include "browser_provider/page_waiters/downloads/download_response_rules.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "browser_provider/values/web_url/web_value_rules.hpp"

namespace browser_provider {

namespace {

using foundation::JsonObject;

bool isRedirectStatus(std::int64_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The members of a paused response that decide about it; none when one is missing or invalid.
struct PausedResponse {
  std::string requestID;
  std::string requestURL;
  std::string frameID;
  std::int64_t status = 0;
  const foundation::JsonArray* headers = nullptr;
};

std::optional<PausedResponse> pausedResponseOf(const JsonObject& params) {
  const std::string* requestID =
      boundedText(foundation::findMember(params, "requestId"), kDevToolsIdentifierMaximumBytes);
  const std::string* resourceType = foundation::findString(params, "resourceType");
  const foundation::Json* request = foundation::findMember(params, "request");
  const std::string* url = request != nullptr && request->ifObject() != nullptr ? request->findString("url") : nullptr;
  if (requestID == nullptr || resourceType == nullptr || *resourceType != "Document" || url == nullptr ||
      !isWebURL(*url)) {
    return std::nullopt;
  }
  const std::string* frameID = boundedText(foundation::findMember(params, "frameId"), kDevToolsIdentifierMaximumBytes);
  const foundation::Json* statusValue = foundation::findMember(params, "responseStatusCode");
  const auto status = statusValue != nullptr ? integerValue(*statusValue) : std::nullopt;
  const foundation::Json* headers = foundation::findMember(params, "responseHeaders");
  if (frameID == nullptr || !status || *status < 100 || *status > 599 || headers == nullptr ||
      headers->ifArray() == nullptr) {
    return std::nullopt;
  }
  return PausedResponse{*requestID, *url, *frameID, *status, headers->ifArray()};
}

}  // namespace

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::handleDebuggerEvent(
    const CorvaneZurireviDebuggerLifecycleEvent& event) {
  // Events of another session than the one watched change nothing.
  if (event.sourceSessionID != seen_.sourceSessionID) return {};
  if (event.method == "Page.frameNavigated") return handleFrameNavigated(event.parameters);
  if (event.method == "Page.navigatedWithinDocument") return handleNavigatedWithinDocument(event.parameters);
  if (event.method == "Fetch.requestPaused") return handleRequestPaused(event.parameters);
  return {};
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::handleFrameNavigated(
    const JsonObject& params) {
  const auto frame = mainFrameDocument(foundation::findMember(params, "frame"));
  if (!frame) return std::unexpected(downloadFailure(Kind::responseInterceptionInvalid, "Page.frameNavigated-invalid"));
  if (!seen_.sourceDocument || frame->frameID != seen_.sourceDocument->frameID) return {};
  if (frame->loaderID != seen_.sourceDocument->loaderID || frame->url != seen_.sourceDocument->url)
    seen_.sourceDocumentChanged = true;
  return {};
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::handleNavigatedWithinDocument(
    const JsonObject& params) {
  const std::string* frameID = boundedText(foundation::findMember(params, "frameId"), kDevToolsIdentifierMaximumBytes);
  const std::string* url = frameURLText(foundation::findMember(params, "url"));
  if (frameID == nullptr || url == nullptr) {
    return std::unexpected(downloadFailure(Kind::responseInterceptionInvalid, "Page.navigatedWithinDocument-invalid"));
  }
  if (seen_.sourceDocument && *frameID == seen_.sourceDocument->frameID && *url != seen_.sourceDocument->url) {
    seen_.sourceDocumentChanged = true;
  }
  return {};
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::handleRequestPaused(
    const JsonObject& params) {
  // Once the waiter has a response in hand, or the download is known, every response goes on untouched.
  if (held_.pausedRequestID || seen_.expectedDownloadURL) return continuePausedRequest(params);
  const auto response = pausedResponseOf(params);
  if (!response) {
    return std::unexpected(downloadFailure(Kind::responseInterceptionInvalid, "Fetch.requestPaused-response-invalid"));
  }
  if (!seen_.sourceDocument)
    return std::unexpected(downloadFailure(Kind::responseInterceptionInvalid, "source-document-missing"));
  if (response->frameID != seen_.sourceDocument->frameID) return continuePausedRequest(params);
  if (seen_.expectedResponseURL && response->requestURL != *seen_.expectedResponseURL)
    return continuePausedRequest(params);
  auto headers = parseResponseHeaders(*response->headers);
  if (!headers)
    return std::unexpected(downloadFailure(Kind::responseInterceptionInvalid, std::string(headers.error())));
  if (const auto location = headers->find("location");
      isRedirectStatus(response->status) && location != headers->end()) {
    return followRedirect(params, response->requestID, response->requestURL, location->second);
  }
  const auto classification = classifyDownloadResponse(*headers);
  if (!classification.isDownload) return continuePausedRequest(params);
  return letDownloadThrough(params, response->requestID, response->requestURL, classification.needsForcedAttachment);
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::followRedirect(
    const JsonObject& params, const std::string& requestID, const std::string& requestURL,
    const std::string& location) {
  // From here a failure leaves the response paused, and the release aborts it.
  held_.pausedRequestID = requestID;
  if (seen_.sourceDocumentChanged) {
    return std::unexpected(
        downloadFailure(Kind::sourceDocumentChanged, "source-document-changed-before-download-redirect"));
  }
  const auto target = resolveRedirectTarget(requestURL, location);
  if (!target)
    return std::unexpected(downloadFailure(Kind::responseInterceptionInvalid, "download-redirect-location-invalid"));
  if (!isWebURL(*target) || seen_.observedRedirectURLs.size() > kDownloadRedirectMaximumHops || *target == requestURL ||
      seen_.observedRedirectURLs.contains(*target)) {
    return std::unexpected(
        downloadFailure(Kind::responseInterceptionInvalid, "download-redirect-invalid-cycle-or-hop-limit"));
  }
  seen_.observedRedirectURLs.insert(requestURL);
  seen_.observedRedirectURLs.insert(*target);
  seen_.expectedResponseURL = *target;
  if (auto continued = continuePausedRequest(params); !continued) return continued;
  held_.pausedRequestID.reset();
  return {};
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::letDownloadThrough(
    const JsonObject& params, const std::string& requestID, const std::string& requestURL, bool forceAttachment) {
  held_.pausedRequestID = requestID;
  if (seen_.sourceDocumentChanged) {
    return std::unexpected(
        downloadFailure(Kind::sourceDocumentChanged, "source-document-event-observed-before-response-continuation"));
  }
  seen_.expectedDownloadURL = requestURL;
  JsonObject continuation{{"requestId", requestID}};
  if (forceAttachment) {
    // The browser would show this response in place; an added disposition makes it save it.
    foundation::JsonArray headers = *foundation::findMember(params, "responseHeaders")->ifArray();
    headers.emplace_back(JsonObject{{"name", "Content-Disposition"}, {"value", "attachment"}});
    continuation.emplace("responseHeaders", std::move(headers));
  }
  if (auto continued = sendCommand("Fetch.continueResponse", std::move(continuation), deadline_.at()); !continued) {
    return std::unexpected(std::move(continued.error()));
  }
  held_.pausedRequestID.reset();
  seen_.downloadResponseContinued = true;
  return {};
}

}  // namespace browser_provider
