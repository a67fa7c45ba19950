#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"

#include <algorithm>
#include <exception>
#include <limits>

#include "browser_provider/page_waiters/downloads/download_item_rules.hpp"
#include "browser_provider/page_waiters/downloads/download_response_rules.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "browser_provider/values/web_url/web_value_rules.hpp"

namespace browser_provider {

namespace {

using foundation::JsonArray;
using foundation::JsonObject;


JsonObject interceptionPatterns() {
  return JsonObject{{"patterns", JsonArray{JsonObject{{"requestStage", "Response"}, {"resourceType", "Document"}}}}};
}

}  // namespace

CorvaneZurireviBrowserDownloadWaiter::CorvaneZurireviBrowserDownloadWaiter(
    std::string requestID, std::string invocationID, BrowserPageTarget target,
    std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
    std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker, TimePoint deadline,
    const foundation::Clock& clock)
    : requestID_(std::move(requestID)),
      invocationID_(std::move(invocationID)),
      target_(std::move(target)),
      deadline_(deadline),
      channel_(target_, std::move(connection), std::move(broker)),
      clock_(&clock) {}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::sendCommand(
    std::string_view method, JsonObject params, TimePoint deadline) {
  JsonObject debuggee{{"tabId", target_.tabID}};
  if (seen_.sourceSessionID) debuggee.emplace("sessionId", *seen_.sourceSessionID);
  return channel_.extensionCall("debugger", "sendCommand",
                                JsonArray{std::move(debuggee), std::string(method), std::move(params)}, deadline,
                                "debugger.sendCommand", nullptr, clock_->now());
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::confirmTabIdentity() {
  auto tab = channel_.extensionCall("tabs", "get", JsonArray{target_.tabID}, deadline_.at(), "tabs.get", nullptr,
                                    clock_->now());
  if (!tab) return std::unexpected(std::move(tab.error()));
  if (!isTabIdentity(*tab, target_.tabID))
    return std::unexpected(Failure::zurireviResponseInvalid("tabs.get", "tab-identity-invalid"));
  return {};
}

std::expected<BrowserPageMainFrame, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::readSourceDocument() {
  if (auto confirmed = confirmTabIdentity(); !confirmed) return std::unexpected(std::move(confirmed.error()));
  auto tree = sendCommand("Page.getFrameTree", {}, deadline_.at());
  if (!tree) return std::unexpected(std::move(tree.error()));
  const foundation::Json* frameTree = tree->find("frameTree");
  auto mainFrame =
      mainFrameDocument(frameTree != nullptr && frameTree->ifObject() != nullptr ? frameTree->find("frame") : nullptr);
  if (!mainFrame) return std::unexpected(Failure::pageSnapshotInvalid("Page.getFrameTree", "frame-tree-invalid"));
  return *mainFrame;
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::continuePausedRequest(
    const JsonObject& params) {
  const std::string* requestID =
      boundedText(foundation::findMember(params, "requestId"), kDevToolsIdentifierMaximumBytes);
  if (requestID == nullptr) {
    return std::unexpected(downloadFailure(Kind::responseInterceptionInvalid, "Fetch.requestPaused-requestId-invalid"));
  }
  auto continued = sendCommand("Fetch.continueResponse", {{"requestId", *requestID}}, deadline_.at());
  if (!continued) return std::unexpected(std::move(continued.error()));
  return {};
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::enableInterception() {
  if (auto enabled = sendCommand("Page.enable", {}, deadline_.at()); !enabled) return std::unexpected(enabled.error());
  if (auto enabled = sendCommand("Fetch.enable", interceptionPatterns(), deadline_.at()); !enabled) {
    return std::unexpected(enabled.error());
  }
  held_.fetchEnabled = true;
  return {};
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::prepareSteps() {
  if (auto confirmed = confirmTabIdentity(); !confirmed) return confirmed;
  if (auto leased = channel_.connection()->acquireDebuggerLease(target_.tabID, deadline_.at()); !leased) return leased;
  held_.debuggerLeaseAcquired = true;
  auto document = readSourceDocument();
  if (!document) return std::unexpected(std::move(document.error()));
  seen_.sourceDocument = std::move(*document);
  auto debugger = channel_.connection()->subscribeDebuggerEvents(
      target_.tabID, deadline_.at(), false,
      std::set<std::string, std::less<>>{"Fetch.requestPaused", "Page.frameNavigated", "Page.navigatedWithinDocument"});
  if (!debugger) return std::unexpected(std::move(debugger.error()));
  held_.debuggerSubscriptionID = std::move(*debugger);
  auto created =
      channel_.connection()->subscribeDownloadEvents(CorvaneZurireviDownloadEventName::created, deadline_.at());
  if (!created) return std::unexpected(std::move(created.error()));
  held_.createdSubscriptionID = std::move(*created);
  auto changed =
      channel_.connection()->subscribeDownloadEvents(CorvaneZurireviDownloadEventName::changed, deadline_.at());
  if (!changed) return std::unexpected(std::move(changed.error()));
  held_.changedSubscriptionID = std::move(*changed);
  return enableInterception();
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::prepare() {
  auto prepared = prepareSteps();
  if (prepared) return {};
  return std::unexpected(
      withCleanupFailures(std::move(prepared.error()), "downloadPreparationCleanup", releaseResources()));
}

std::expected<std::optional<BrowserDownloadItem>, BrowserProgramFailure>
CorvaneZurireviBrowserDownloadWaiter::drainDownloadEvents(const std::string& subscriptionID) {
  for (;;) {
    auto event = channel_.connection()->dequeueDownloadEvent(subscriptionID);
    if (!event) return std::unexpected(std::move(event.error()));
    if (!*event) return std::nullopt;
    auto item = handleDownloadEvent(**event);
    if (!item || *item) return item;
  }
}

std::expected<std::optional<BrowserDownloadItem>, BrowserProgramFailure>
CorvaneZurireviBrowserDownloadWaiter::drainEvents() {
  if (!held_.debuggerSubscriptionID || !held_.createdSubscriptionID || !held_.changedSubscriptionID) {
    return std::unexpected(downloadFailure(Kind::responseInterceptionInvalid, "download-subscriptions-not-ready"));
  }
  for (;;) {
    auto event = channel_.dequeueEvent(*held_.debuggerSubscriptionID);
    if (!event) return std::unexpected(std::move(event.error()));
    if (!*event) break;
    if (auto handled = handleDebuggerEvent(**event); !handled) return std::unexpected(std::move(handled.error()));
  }
  for (const std::string* subscription : {&*held_.createdSubscriptionID, &*held_.changedSubscriptionID}) {
    auto item = drainDownloadEvents(*subscription);
    if (!item || *item) return item;
  }
  return std::nullopt;
}

std::optional<CorvaneZurireviBrowserDownloadWaiter::Result> CorvaneZurireviBrowserDownloadWaiter::observe() {
  const auto success = [this](const BrowserDownloadItem& item) { return finish(item.jsonValue()); };
  auto item = drainEvents();
  if (!item) return finish(std::unexpected(asDownloadFailure(item.error())));
  if (*item) return success(**item);
  if (clock_->now() >= deadline_.at()) return finish(std::unexpected(timeoutFailure()));
  const auto waitEnd = std::min(clock_->now() + kPollWait, deadline_.at());
  if (auto waited = channel_.connection()->pollConnectionEvent(waitEnd); !waited) {
    return finish(std::unexpected(asDownloadFailure(waited.error())));
  }
  item = drainEvents();
  if (!item) return finish(std::unexpected(asDownloadFailure(item.error())));
  if (*item) return success(**item);
  if (clock_->now() >= deadline_.at()) return finish(std::unexpected(timeoutFailure()));
  return std::nullopt;
}

std::optional<CorvaneZurireviBrowserDownloadWaiter::Result> CorvaneZurireviBrowserDownloadWaiter::poll() {
  if (finished_) return std::nullopt;
  try {
    return observe();
  } catch (const std::exception&) {
    return finish(
        std::unexpected(downloadFailure(Kind::downloadEventInvalid, "unexpected-download-observation-failure")));
  }
}

std::vector<BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::cancel() {
  if (finished_) return {};
  finished_ = true;
  return releaseResources();
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::bindMediaSource(
    BrowserPageMainFrame sourceDocument, std::optional<std::string> sessionID, std::string mediaURL) {
  if (finished_ || seen_.expectedDownloadURL || seen_.downloadID || seen_.selectedMediaURL || !isWebURL(mediaURL)) {
    return std::unexpected(downloadFailure(Kind::responseInterceptionInvalid,
                                           "media-wait-requires-unconsumed-http-source-before-trigger"));
  }
  if (sessionID != seen_.sourceSessionID) {
    // Interception moves to the session that shows the media element.
    if (auto disabled = sendCommand("Fetch.disable", {}, deadline_.at()); !disabled)
      return std::unexpected(disabled.error());
    held_.fetchEnabled = false;
    seen_.sourceSessionID = std::move(sessionID);
    if (auto enabled = enableInterception(); !enabled) return enabled;
  }
  seen_.sourceDocument = std::move(sourceDocument);
  seen_.selectedMediaURL = mediaURL;
  seen_.expectedResponseURL = mediaURL;
  seen_.observedRedirectURLs = {std::move(mediaURL)};
  return {};
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::bindDirectMediaDownload(
    std::int64_t downloadID, std::string dataURL) {
  if (finished_ || seen_.downloadID || seen_.expectedDownloadURL || downloadID < 1 ||
      downloadID > kDownloadIdentityMaximum || !isInlineMediaDownloadURL(dataURL)) {
    return std::unexpected(downloadFailure(Kind::downloadEventInvalid, "direct-media-download-binding-invalid"));
  }
  seen_.downloadID = downloadID;
  seen_.expectedDownloadURL = std::move(dataURL);
  seen_.downloadResponseContinued = true;
  return {};
}

}  // namespace browser_provider
