#include "browser_provider/page_waiters/file_chooser/browser_file_chooser_waiter.hpp"

#include <set>

#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonObject;
using Clock = BrowserConnectionClock;
using Kind = BrowserFileUploadFailureKind;

// The largest backend node id a binding carries.
constexpr std::int64_t kBackendNodeIDMaximum = 2'147'483'647;

const std::set<std::string, std::less<>>& fileChooserEventMethods() {
  static const std::set<std::string, std::less<>> methods{"Page.fileChooserOpened", "Page.frameNavigated",
                                                          "Page.navigatedWithinDocument"};
  return methods;
}

// The frame's "id", "loaderId" and "url" when all three are texts.
std::optional<BrowserPageMainFrame> documentOf(const Json* frameValue) {
  const JsonObject* frame = frameValue != nullptr ? frameValue->ifObject() : nullptr;
  if (frame == nullptr) return std::nullopt;
  const std::string* id = foundation::findString(*frame, "id");
  const std::string* loaderID = foundation::findString(*frame, "loaderId");
  const std::string* url = foundation::findString(*frame, "url");
  if (id == nullptr || loaderID == nullptr || url == nullptr) return std::nullopt;
  return BrowserPageMainFrame{*id, *loaderID, *url};
}

}  // namespace

CorvaneZurireviBrowserFileChooserWaiter::CorvaneZurireviBrowserFileChooserWaiter(
    std::string requestID, std::string invocationID, BrowserPageTarget target, std::int64_t timeoutMilliseconds,
    std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
    std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker)
    : requestID_(std::move(requestID)),
      invocationID_(std::move(invocationID)),
      target_(std::move(target)),
      deadline_(Clock::now() + std::chrono::milliseconds(timeoutMilliseconds)),
      channel_(target_, std::move(connection), std::move(broker)) {}

BrowserProgramFailure CorvaneZurireviBrowserFileChooserWaiter::uploadFailed(Kind kind, std::string evidence) const {
  return BrowserProgramFailure::browserFileUploadFailed(kind, std::move(evidence), target_.jsonValue(), false);
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserFileChooserWaiter::prepare() {
  auto prepared = prepareSteps();
  if (prepared) return {};
  return std::unexpected(
      withCleanupFailures(std::move(prepared.error()), "fileChooserPreparationCleanup", releaseResources(true)));
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserFileChooserWaiter::prepareSteps() {
  auto listed = channel_.tabIsListed(deadline_.at());
  if (!listed) return std::unexpected(std::move(listed.error()));
  if (!*listed) return std::unexpected(uploadFailed(Kind::chooserNotFound, "target-tab-not-live"));
  auto leased = channel_.connection()->acquireDebuggerLease(target_.tabID, deadline_.at());
  if (!leased) return std::unexpected(std::move(leased.error()));
  debuggerLeaseAcquired_ = true;
  auto mainFrame = readMainFrame();
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  sourceDocument_ = std::move(*mainFrame);
  auto subscription =
      channel_.connection()->subscribeDebuggerEvents(target_.tabID, deadline_.at(), false, fileChooserEventMethods());
  if (!subscription) return std::unexpected(std::move(subscription.error()));
  debuggerSubscriptionID_ = std::move(*subscription);
  auto enabled = channel_.sendCommand("Page.enable", JsonObject{}, deadline_.at());
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  // Navigations are reported from Page.enable on; one that ended since the first read shows in a second,
  // and a chooser of that document is not one of the document the wait started on.
  auto current = readMainFrame();
  if (!current) return std::unexpected(std::move(current.error()));
  if (*current != *sourceDocument_) sourceDocumentChanged_ = true;
  auto intercepting =
      channel_.sendCommand("Page.setInterceptFileChooserDialog", JsonObject{{"enabled", true}}, deadline_.at());
  if (!intercepting) return std::unexpected(std::move(intercepting.error()));
  interceptionEnabled_ = true;
  return {};
}

std::expected<BrowserPageMainFrame, BrowserProgramFailure> CorvaneZurireviBrowserFileChooserWaiter::readMainFrame()
    const {
  auto tree = channel_.sendCommand("Page.getFrameTree", JsonObject{}, deadline_.at());
  if (!tree) return std::unexpected(std::move(tree.error()));
  const Json* frameTree = tree->find("frameTree");
  auto document = documentOf(frameTree != nullptr ? frameTree->find("frame") : nullptr);
  if (!document) {
    return std::unexpected(uploadFailed(Kind::chooserEventInvalid, "Page.getFrameTree-main-frame-invalid"));
  }
  return std::move(*document);
}

std::expected<std::optional<BrowserFileChooserBinding>, BrowserProgramFailure>
CorvaneZurireviBrowserFileChooserWaiter::examineEvent(const CorvaneZurireviDebuggerLifecycleEvent& event) {
  const JsonObject& parameters = event.parameters;
  if (event.method == "Page.frameNavigated") {
    const auto frame = documentOf(foundation::findMember(parameters, "frame"));
    if (!frame) return std::unexpected(uploadFailed(Kind::chooserEventInvalid, "Page.frameNavigated-invalid"));
    if (sourceDocument_ && frame->frameID == sourceDocument_->frameID &&
        (frame->loaderID != sourceDocument_->loaderID || frame->url != sourceDocument_->url)) {
      sourceDocumentChanged_ = true;
    }
    return std::nullopt;
  }
  if (event.method == "Page.navigatedWithinDocument") {
    const std::string* frameID = foundation::findString(parameters, "frameId");
    const std::string* url = foundation::findString(parameters, "url");
    if (frameID == nullptr || url == nullptr) {
      return std::unexpected(uploadFailed(Kind::chooserEventInvalid, "Page.navigatedWithinDocument-invalid"));
    }
    if (sourceDocument_ && *frameID == sourceDocument_->frameID && *url != sourceDocument_->url) {
      sourceDocumentChanged_ = true;
    }
    return std::nullopt;
  }
  if (event.method != "Page.fileChooserOpened") return std::nullopt;
  if (sourceDocumentChanged_) {
    return std::unexpected(uploadFailed(Kind::sourceDocumentChanged, "source-document-changed-before-file-chooser"));
  }
  if (event.hasChildSession) {
    return std::unexpected(uploadFailed(Kind::chooserEventInvalid, "out-of-process-frame-file-chooser-unsupported"));
  }
  const std::string* frameID = foundation::findString(parameters, "frameId");
  const Json* nodeValue = foundation::findMember(parameters, "backendNodeId");
  const auto backendNodeID = nodeValue != nullptr ? integerValue(*nodeValue) : std::nullopt;
  const std::string* mode = foundation::findString(parameters, "mode");
  if (!sourceDocument_ || frameID == nullptr || *frameID != sourceDocument_->frameID || !backendNodeID ||
      *backendNodeID < 1 || *backendNodeID > kBackendNodeIDMaximum || mode == nullptr ||
      (*mode != "selectSingle" && *mode != "selectMultiple")) {
    return std::unexpected(uploadFailed(Kind::chooserEventInvalid, "Page.fileChooserOpened-invalid"));
  }
  return BrowserFileChooserBinding{foundation::Uuid::random().lowercaseText(), invocationID_, target_,
                                   *sourceDocument_, *backendNodeID, *mode == "selectMultiple"};
}

std::expected<std::optional<BrowserFileChooserBinding>, BrowserProgramFailure>
CorvaneZurireviBrowserFileChooserWaiter::drainEvents() {
  if (!debuggerSubscriptionID_) {
    return std::unexpected(uploadFailed(Kind::chooserEventInvalid, "file-chooser-subscription-not-ready"));
  }
  for (;;) {
    auto event = channel_.dequeueEvent(*debuggerSubscriptionID_);
    if (!event) return std::unexpected(std::move(event.error()));
    if (!*event) return std::nullopt;
    auto examined = examineEvent(**event);
    if (!examined || *examined) return examined;
  }
}

std::expected<std::optional<BrowserFileChooserBinding>, BrowserProgramFailure>
CorvaneZurireviBrowserFileChooserWaiter::observe() {
  const auto timedOut = [this] {
    return uploadFailed(Kind::chooserTimedOut, "file-chooser-not-observed-before-timeout");
  };
  auto drained = drainEvents();
  if (!drained || *drained) return drained;
  if (Clock::now() >= deadline_.at()) return std::unexpected(timedOut());
  auto awaited = channel_.awaitEvents(deadline_.at());
  if (!awaited) return std::unexpected(std::move(awaited.error()));
  drained = drainEvents();
  if (!drained || *drained) return drained;
  if (Clock::now() >= deadline_.at()) return std::unexpected(timedOut());
  return std::nullopt;
}

std::optional<CorvaneZurireviBrowserFileChooserWaiter::Result> CorvaneZurireviBrowserFileChooserWaiter::poll() {
  if (finished_) return std::nullopt;
  auto observed = observe();
  if (!observed) return finishWithFailure(normaliseObservationFailure(observed.error()));
  if (!*observed) return std::nullopt;
  return finishWithBinding(std::move(**observed));
}

BrowserProgramFailure CorvaneZurireviBrowserFileChooserWaiter::normaliseObservationFailure(
    const BrowserProgramFailure& failure) const {
  using Case = BrowserProgramFailure::Case;
  const auto kind = failure.innermostFailure().kind();
  if (kind == Case::browserFileUploadFailed || kind == Case::programCancelled ||
      kind == Case::outcomeUnknownAfterDispatch) {
    return failure;
  }
  return failure.mapInnermostFailure([this](const BrowserProgramFailure& innermost) {
    return uploadFailed(Kind::chooserEventInvalid, innermost.code());
  });
}

CorvaneZurireviBrowserFileChooserWaiter::Result CorvaneZurireviBrowserFileChooserWaiter::finishWithBinding(
    BrowserFileChooserBinding binding) {
  finished_ = true;
  const auto failures = releaseResources(false);
  if (failures.empty()) {
    // The lease now belongs to the binding.
    debuggerLeaseAcquired_ = false;
    return binding;
  }
  // A binding whose chooser may still be intercepted is of no use: the lease goes too.
  if (debuggerLeaseAcquired_) (void)releaseResources(true);
  return std::unexpected(uploadFailed(Kind::cleanupFailed, joinedFailureCodes(failures)));
}

CorvaneZurireviBrowserFileChooserWaiter::Result CorvaneZurireviBrowserFileChooserWaiter::finishWithFailure(
    BrowserProgramFailure failure) {
  finished_ = true;
  return std::unexpected(withCleanupFailures(std::move(failure), "fileChooserCleanup", releaseResources(true)));
}

std::vector<BrowserProgramFailure> CorvaneZurireviBrowserFileChooserWaiter::cancel() {
  finished_ = true;
  return releaseResources(true);
}

std::vector<BrowserProgramFailure> CorvaneZurireviBrowserFileChooserWaiter::releaseResources(bool withLease) {
  const auto cleanupDeadline = Clock::now() + PersistentTabChannel::kCleanupTime;
  std::vector<BrowserProgramFailure> failures;
  // Interception, subscription, lease: every step is tried whatever happened before.
  if (interceptionEnabled_) {
    auto disabled =
        channel_.sendCommand("Page.setInterceptFileChooserDialog", JsonObject{{"enabled", false}}, cleanupDeadline);
    if (!disabled) failures.push_back(std::move(disabled.error()));
    interceptionEnabled_ = false;
  }
  if (debuggerSubscriptionID_) {
    auto ended = channel_.connection()->unsubscribeDebuggerEvents(*debuggerSubscriptionID_, cleanupDeadline);
    if (!ended) failures.push_back(std::move(ended.error()));
    debuggerSubscriptionID_.reset();
  }
  if (withLease && debuggerLeaseAcquired_) {
    auto released = channel_.connection()->releaseDebuggerLease(target_.tabID, cleanupDeadline);
    if (!released) failures.push_back(std::move(released.error()));
    debuggerLeaseAcquired_ = false;
  }
  return failures;
}

}  // namespace browser_provider
