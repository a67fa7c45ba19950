#include "browser_provider/page_operations/navigation/navigation_observation.hpp"

#include "browser_provider/values/browser_url/browser_url.hpp"

namespace browser_provider {

namespace {

constexpr std::string_view kWaitingForStart = "waitingForNavigationStart";
constexpr std::string_view kStarted = "navigationStarted";

BrowserProgramFailure timedOut(std::string_view url, std::string_view state) {
  return BrowserProgramFailure::pageNavigationTimedOut(std::string(url), kNavigationTimeoutMilliseconds,
                                                       std::string(state));
}

bool isFrame(const std::string* frameID, const BrowserPageMainFrame& mainFrame) {
  return frameID != nullptr && *frameID == mainFrame.frameID;
}

// The URL the frame goes to is the requested one, or at least no longer the one it left.
bool movesTowards(std::string_view url, const BrowserPageMainFrame& previous, std::string_view requestedURL) {
  return isSameBrowserURL(url, requestedURL) || !isSameBrowserURL(url, previous.url);
}

}  // namespace

bool blocksMainFrame(const PageDebuggerEvent& event) {
  const std::string* type = foundation::findString(event.parameters, "resourceType");
  return event.method == "Page.navigationBlocked" && !(type != nullptr && *type == "subFrame");
}

std::optional<std::string> navigatedFrameURL(const foundation::JsonObject& frame) {
  const std::string* url = foundation::findString(frame, "url");
  if (url == nullptr) return std::nullopt;
  const std::string* fragment = foundation::findString(frame, "urlFragment");
  return fragment != nullptr ? *url + *fragment : *url;
}

std::expected<PageDebuggerEvent, BrowserProgramFailure> awaitNavigationCompletion(
    CorvaneZurireviDebuggerPageSession& session, const std::string& subscriptionID,
    const BrowserPageMainFrame& previous, std::string_view requestedURL, bool newDocumentAnnounced) {
  std::string_view state = kWaitingForStart;
  const auto deadlinePassed = [&] { return session.clock().now() >= session.deadline(); };
  while (true) {
    if (deadlinePassed()) return std::unexpected(timedOut(requestedURL, state));
    auto next = nextPageEvent(session, subscriptionID);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return std::unexpected(timedOut(requestedURL, state));
    const PageDebuggerEvent& event = **next;
    const auto& parameters = event.parameters;
    if (blocksMainFrame(event)) {
      return std::unexpected(BrowserProgramFailure::pageNavigationBlocked(std::string(requestedURL)));
    }
    bool started = false;
    if (event.method == "Page.navigatedWithinDocument") {
      // A frame of the page moving within its own document is not the navigation asked for.
      const std::string* url = foundation::findString(parameters, "url");
      if (!newDocumentAnnounced && url != nullptr && isFrame(foundation::findString(parameters, "frameId"), previous) &&
          movesTowards(*url, previous, requestedURL)) {
        return std::move(**next);
      }
    } else if (event.method == "Page.frameStartedLoading") {
      started = isFrame(foundation::findString(parameters, "frameId"), previous);
    } else if (event.method == "Page.frameNavigated") {
      const foundation::Json* frame = foundation::findMember(parameters, "frame");
      const foundation::JsonObject* object = frame != nullptr ? frame->ifObject() : nullptr;
      const auto url = object != nullptr ? navigatedFrameURL(*object) : std::nullopt;
      started = url && isFrame(foundation::findString(*object, "id"), previous) &&
                movesTowards(*url, previous, requestedURL);
      // A document restored from the back-forward cache is complete already: no load event follows.
      const std::string* type = foundation::findString(parameters, "type");
      if (started && type != nullptr && *type == "BackForwardCacheRestore") return std::move(**next);
    } else if (state == kStarted &&
               (event.method == "Page.domContentEventFired" || event.method == "Page.loadEventFired")) {
      return std::move(**next);
    }
    if (started) state = kStarted;
  }
}

}  // namespace browser_provider
