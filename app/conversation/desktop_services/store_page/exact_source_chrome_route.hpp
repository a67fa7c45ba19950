#pragma once
// The store page opened as a new active tab of exactly the Chrome window a companion was attached to.
// Step by step, each ending the request with its own failure: the window is still the source's (listed,
// owned by its process, whose application is the source's, on layer 0); that process is a proven Chrome;
// the window's accessibility element stands for it; gate; the window is activated and focused within
// 1 s (polled every 20 ms); gate; Chrome's front window is that window, its frame within 1.0 of the
// element's; gate; all of it once more; the tab opened through Chrome's own program; the window then
// shows the store page and still stands for the source (else "outcome unknown": the tab may be open).
// A gate is the deadline, the liveness check and the deadline again. Nothing here asks the person for
// permission to drive Chrome, so `automationPermissionDenied` never ends it. Runs on the main context;
// every desktop call on the blocking executor.
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "app/browser_integration/connection_setup/conversation_browser_store_navigation_scheduler.hpp"
#include "app/conversation/desktop_services/store_page/source_chrome_identity.hpp"
#include "app/conversation/desktop_services/store_page/store_opener_desktop.hpp"

namespace wayfern {

// What a route needs; the clock outlives every open, the desktop is held for as long as the route runs.
struct ExactSourceChromeRoute {
  foundation::Clock* clock = nullptr;
  std::shared_ptr<const StoreOpenerDesktop> desktop;
  SourceChromeIdentities identities;
  std::string storePage;
};

boost::asio::awaitable<BrowserSetupResult> openInExactSourceChrome(ExactSourceChromeRoute route,
                                                                   ConversationBrowserStoreOpenSource source,
                                                                   ConversationBrowserStoreOpenContext context);

// The installation evidence of the source window's Chrome, its profile told by the window's title;
// status "unknown" with the failure's code (or "sourceWindowMetadataUnavailable") when the window
// cannot be proven. Blocks for the desktop's calls.
BrowserChromeInstallationEvidence resolveExactSourceChrome(const ExactSourceChromeRoute& route,
                                                           const ConversationBrowserStoreOpenSource& source);

}  // namespace wayfern
