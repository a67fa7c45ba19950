#pragma once
// Opens the browser extension's store page for browser connection setup, in one of two ways:
// - in Google Chrome: its desktop entry ("google-chrome.desktop"), whose program is checked the way a
//   file without a signature can be (a regular file owned by root or this user, writable by nobody else)
//   before it is started with the store page, once deadline and liveness allow;
// - as a new active tab of exactly the Chrome window a companion was attached to (exact_source_chrome_route.hpp),
//   over the desktop the opener is given; without one that route is `accessibilityUnavailable`.
// Main thread; what they read of the desktop and of Chrome's files is read on the blocking executor.
#include <memory>
#include <optional>
#include <string>

#include "app/browser_integration/connection_setup/conversation_browser_store_opening.hpp"
#include "app/conversation/desktop_services/store_page/source_chrome_identity.hpp"
#include "app/conversation/desktop_services/store_page/store_opener_desktop.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

struct ExactSourceChromeRoute;

class MacOSConversationBrowserStoreOpener final : public ConversationBrowserStoreOpening {
 public:
  struct Options {
    std::string chromeDesktopID = "google-chrome.desktop";
    // The store's host and the extension's identifier are values of the build.
    std::string storeHost = "chromewebstore.google.com";
    std::string extensionStoreIdentifier = {};
    // What the exact-window route reaches the desktop through, asked at each call; none, or none
    // answered: the route cannot run.
    StoreOpenerDesktopSource desktop = {};
    // Where a target's installation is inspected; required, and outlives the opener.
    foundation::BlockingExecutor* blocking = nullptr;
    // Which Chrome programs a source window's process may run (the development switch among them).
    SourceChromeIdentities chromeIdentities = {};
  };

  MacOSConversationBrowserStoreOpener(foundation::Clock& clock, Options options);

  boost::asio::awaitable<std::expected<void, ConversationBrowserConnectionSetupFailure>> open(
      ConversationBrowserStoreOpenTarget target, ConversationBrowserStoreOpenContext context) override;
  boost::asio::awaitable<BrowserChromeInstallationEvidence> resolveOpenTarget(
      ConversationBrowserStoreOpenTarget target) override;

  // "https://<host>/detail/corvane-zurirevi/<identifier>?hl=en&utm_source=ext_sidebar"
  std::string storePageURL() const;

 private:
  // The exact-window route over the desktop as it is now; none without one.
  std::optional<ExactSourceChromeRoute> exactRoute() const;

  foundation::Clock& clock_;
  Options options_;
};

}  // namespace wayfern
