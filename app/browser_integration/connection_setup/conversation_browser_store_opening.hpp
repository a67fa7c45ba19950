#pragma once
// What browser connection setup asks of the store-page opener: open the extension's store page, in the
// very Chrome window a companion was attached to or simply in Google Chrome, before a deadline and while
// the setup still wants it; and say which Chrome installation a target refers to.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "app/browser_integration/connection_setup/conversation_browser_connection_setup_failure.hpp"
#include "foundation/concurrency/continuous_clock.hpp"
#include "platform/browser_installation/chrome_installation_evidence.hpp"

namespace wayfern {

// The companion's Chrome window. The fields of the companion's submission source that the opener reads
// (its window and the application's identity), as this layer may not name the source itself.
struct ConversationBrowserStoreOpenSource {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  std::string applicationDisplayName;
  std::string bundleIdentifier;
  friend bool operator==(const ConversationBrowserStoreOpenSource&, const ConversationBrowserStoreOpenSource&) = default;
};

struct ConversationBrowserStoreOpenTarget {
  struct ExactSourceChrome {
    ConversationBrowserStoreOpenSource source;
    friend bool operator==(const ExactSourceChrome&, const ExactSourceChrome&) = default;
  };
  struct GoogleChrome {
    friend bool operator==(const GoogleChrome&, const GoogleChrome&) = default;
  };
  std::variant<ExactSourceChrome, GoogleChrome> value;
};

struct ConversationBrowserStoreOpenContext {
  foundation::ContinuousClock::time_point deadline;
  // A failure when the setup request is no longer active or wanted; nothing while it is.
  std::function<boost::asio::awaitable<std::optional<ConversationBrowserConnectionSetupFailure>>()> livenessCheck;
};

// The evidence the provider reports too, so that both say the same field for field.
using BrowserChromeInstallationEvidence = platform::BrowserChromeInstallationEvidence;
using BrowserChromeInstallationDiagnostic = platform::BrowserChromeInstallationDiagnostic;

class ConversationBrowserStoreOpening {
 public:
  virtual ~ConversationBrowserStoreOpening() = default;
  // Main thread.
  virtual boost::asio::awaitable<std::expected<void, ConversationBrowserConnectionSetupFailure>> open(
      ConversationBrowserStoreOpenTarget target, ConversationBrowserStoreOpenContext context) = 0;
  // Never fails: what cannot be known is "unknown" with its reason. Main thread; what it reads of the
  // desktop and the files it reads off that thread.
  virtual boost::asio::awaitable<BrowserChromeInstallationEvidence> resolveOpenTarget(
      ConversationBrowserStoreOpenTarget target) = 0;
};

}  // namespace wayfern
