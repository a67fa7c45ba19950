#include "browser_provider/page_operations/reload/reload_observation.hpp"

#include "browser_provider/page_operations/navigation/navigation_observation.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider {

namespace {

constexpr std::string_view kWaitingForNewDocument = "waitingForNewDocument";
constexpr std::string_view kNewDocumentStarted = "newDocumentStarted";

BrowserProgramFailure timedOut(const BrowserPageMainFrame& source, std::string_view state) {
  return BrowserProgramFailure::pageNavigationTimedOut(source.url, kNavigationTimeoutMilliseconds, std::string(state));
}

// A main-frame event that shows a document other than the source's beginning.
bool startsNewDocument(const PageDebuggerEvent& event, const BrowserPageMainFrame& source) {
  if (event.method == "Page.frameStartedLoading") {
    const std::string* frameID = foundation::findString(event.parameters, "frameId");
    return frameID != nullptr && *frameID == source.frameID;
  }
  if (event.method != "Page.frameNavigated") return false;
  const foundation::Json* frame = foundation::findMember(event.parameters, "frame");
  const std::string* frameID = frame != nullptr ? frame->findString("id") : nullptr;
  if (frameID == nullptr || *frameID != source.frameID) return false;
  const std::string* loader = frame->findString("loaderId");
  return loader == nullptr || *loader != source.loaderID;
}

}  // namespace

foundation::Json ReloadCompletion::jsonValue() const {
  return foundation::JsonObject{{"kind", "newDocument"},
                                {"triggeringEvent", triggeringEvent},
                                {"previousDocument", previousFrame.jsonValue()},
                                {"currentDocument", currentFrame.jsonValue()}};
}

std::expected<ReloadCompletion, BrowserProgramFailure> awaitReloadCompletion(
    CorvaneZurireviDebuggerPageSession& session, const std::string& subscriptionID,
    const BrowserPageMainFrame& source) {
  std::string_view state = kWaitingForNewDocument;
  while (true) {
    if (session.clock().now() >= session.deadline()) return std::unexpected(timedOut(source, state));
    auto next = nextPageEvent(session, subscriptionID);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return std::unexpected(timedOut(source, state));
    const PageDebuggerEvent& event = **next;
    if (blocksMainFrame(event)) return std::unexpected(BrowserProgramFailure::pageNavigationBlocked(source.url));
    if (startsNewDocument(event, source)) {
      state = kNewDocumentStarted;
      continue;
    }
    if (state == kNewDocumentStarted &&
        (event.method == "Page.domContentEventFired" || event.method == "Page.loadEventFired")) {
      auto current = fetchFrameTree(session);
      if (!current) return std::unexpected(std::move(current.error()));
      if (current->frameID != source.frameID || current->loaderID == source.loaderID) {
        return std::unexpected(
            BrowserProgramFailure::pageNavigationObservationInvalid("reload-did-not-create-new-document"));
      }
      return ReloadCompletion{event.method, source, std::move(*current)};
    }
  }
}

}  // namespace browser_provider
