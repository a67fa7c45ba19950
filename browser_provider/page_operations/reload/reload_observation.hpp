#pragma once
// How a reload is seen to end: the main frame starts a document with a loader other than the source's, its
// DOM content or load event follows, and a frame read then shows that new loader in the same frame.
#include <expected>
#include <string>

#include "browser_provider/page_operations/navigation/page_event_subscription.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"

namespace browser_provider {

struct ReloadCompletion {
  std::string triggeringEvent;
  BrowserPageMainFrame previousFrame;
  BrowserPageMainFrame currentFrame;

  // {"kind": "newDocument", "triggeringEvent", "previousDocument", "currentDocument"}.
  foundation::Json jsonValue() const;
};

// Read from the subscription until the session's deadline. Failures name the source's URL:
// pageNavigationBlocked, pageNavigationTimedOut ("waitingForNewDocument" or "newDocumentStarted"), and
// pageNavigationObservationInvalid "reload-did-not-create-new-document".
std::expected<ReloadCompletion, BrowserProgramFailure> awaitReloadCompletion(
    CorvaneZurireviDebuggerPageSession& session, const std::string& subscriptionID,
    const BrowserPageMainFrame& source);

}  // namespace browser_provider
