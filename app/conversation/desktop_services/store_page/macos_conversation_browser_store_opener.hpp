#pragma once
// Opens the browser extension's store page in Google Chrome for browser connection setup. On this
// desktop Chrome is its desktop entry ("google-chrome.desktop"); its program is checked the way a file
// without a signature can be (a regular file owned by root or this user, writable by nobody else) before
// it is started with the store page. Chrome takes no scripting here: the page opens in Chrome's last
// active window, so a request for the exact source window, once that window's process is proven to be
// that Chrome, ends as "outcome unknown" after the page was handed over. Deadline and liveness are
// checked before anything is started. Main thread.
#include <string>

#include "app/browser_integration/connection_setup/conversation_browser_store_opening.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class MacOSConversationBrowserStoreOpener final : public ConversationBrowserStoreOpening {
 public:
  struct Options {
    std::string chromeDesktopID = "google-chrome.desktop";
    // The store's host and the extension's identifier are values of the build.
    std::string storeHost = "chromewebstore.google.com";
    std::string extensionStoreIdentifier;
  };

  MacOSConversationBrowserStoreOpener(foundation::Clock& clock, Options options);

  boost::asio::awaitable<std::expected<void, ConversationBrowserConnectionSetupFailure>> open(
      ConversationBrowserStoreOpenTarget target, ConversationBrowserStoreOpenContext context) override;
  BrowserChromeInstallationEvidence resolveOpenTarget(const ConversationBrowserStoreOpenTarget& target) override;

  // "https://<host>/detail/corvane-zurirevi/<identifier>?hl=en&utm_source=ext_sidebar"
  std::string storePageURL() const;

 private:
  foundation::Clock& clock_;
  Options options_;
};

}  // namespace wayfern
