#pragma once
// Browser connection setup as a conversation page sees it: which Chrome installation a setup request
// is about, and carrying out one install, update or connect for it under the request's deadline and
// while the request still stands. Every conversation web item holds one. Main thread.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "app/browser_integration/connection_setup/conversation_browser_store_opening.hpp"

namespace wayfern {

class AgentSubmissionSourceSnapshot;
struct AgentRuntimeBrowserConnectionSetupElicitation;
struct AgentRuntimeBrowserConnectionSetupTarget;

// The page's decisions install, update and connect; its automatic connect is a connect.
enum class ConversationBrowserConnectionSetupAction { install, update, connect };

// "install", "update" or "connect".
std::string_view rawValue(ConversationBrowserConnectionSetupAction action);

// A failure once the request that asked for the setup has gone; nothing while it stands.
using ConversationBrowserSetupLivenessCheck =
    std::function<boost::asio::awaitable<std::optional<ConversationBrowserConnectionSetupFailure>>()>;

class ConversationBrowserConnectionSetupPerforming {
 public:
  virtual ~ConversationBrowserConnectionSetupPerforming() = default;

  // What the Chrome the target designates records about the extension; fails only with
  // `targetContextMismatch` when the target and the page's source disagree.
  virtual boost::asio::awaitable<
      std::expected<BrowserChromeInstallationEvidence, ConversationBrowserConnectionSetupFailure>>
  installationEvidence(AgentRuntimeBrowserConnectionSetupTarget target, AgentSubmissionSourceSnapshot source) = 0;

  // Nothing once the connection is prepared; the first failure otherwise. Only the elicitation's
  // target is read.
  virtual boost::asio::awaitable<std::expected<void, ConversationBrowserConnectionSetupFailure>> perform(
      ConversationBrowserConnectionSetupAction action, AgentRuntimeBrowserConnectionSetupElicitation setup,
      AgentSubmissionSourceSnapshot source, foundation::ContinuousClock::time_point deadline,
      ConversationBrowserSetupLivenessCheck livenessCheck) = 0;
};

}  // namespace wayfern
