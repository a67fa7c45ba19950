#pragma once
// How a navigation is seen to end: the main frame starts a new document and its DOM content or load event
// follows, or the main frame moves within its document. Only the main frame's events count: a sub-frame's
// hash change or history push never ends the wait, nor does a sub-frame's blocked navigation. A document the
// browser restores from its back-forward cache fires no load event: its main-frame navigation ends the wait.
#include <expected>
#include <string>
#include <string_view>

#include "browser_provider/page_operations/navigation/page_event_subscription.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"

namespace browser_provider {

// Every wait of a navigation reports this time-out, whatever was left of it.
inline constexpr std::int64_t kNavigationTimeoutMilliseconds = 10'000;

// The event that ended the wait for the navigation from `previous` to `requestedURL`, read from the
// subscription until the session's deadline. Failures name `requestedURL`: pageNavigationBlocked, and
// pageNavigationTimedOut with the last state ("waitingForNavigationStart" or "navigationStarted").
// `newDocumentAnnounced`: the browser said the navigation loads a new document (its answer named a
// loader), so a history push of the page it leaves does not end the wait.
std::expected<PageDebuggerEvent, BrowserProgramFailure> awaitNavigationCompletion(
    CorvaneZurireviDebuggerPageSession& session, const std::string& subscriptionID,
    const BrowserPageMainFrame& previous, std::string_view requestedURL, bool newDocumentAnnounced = false);

// A "Page.navigationBlocked" that stops a wait: any block but one whose "resourceType" is "subFrame".
bool blocksMainFrame(const PageDebuggerEvent& event);

// The URL of a "Page.frameNavigated" frame object: its "url" and, when present, its "urlFragment".
std::optional<std::string> navigatedFrameURL(const foundation::JsonObject& frame);

}  // namespace browser_provider
