#pragma once
// The page's setup coordinator as the setup flows see it: which Chrome installation a setup target
// designates, and the install, update or connect action carried out before a deadline while the
// request that asked for it still stands. The coordinator over the integration handle and the store
// opener implements it.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <optional>

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation.hpp"
#include "app/browser_integration/connection_setup/conversation_browser_connection_setup_failure.hpp"
#include "app/browser_integration/connection_setup/conversation_browser_store_opening.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "foundation/concurrency/continuous_clock.hpp"

namespace wayfern {

// `automatic_connect` is carried out as `connect`.
enum class BrowserConnectionSetupAction { install, update, connect };

// Nothing while the request still stands; otherwise the failure the setup stops with. Main thread.
using BrowserConnectionSetupLivenessCheck =
    std::function<boost::asio::awaitable<std::optional<ConversationBrowserConnectionSetupFailure>>()>;

class BrowserConnectionSetupCoordinating {
 public:
  virtual ~BrowserConnectionSetupCoordinating() = default;

  // Main thread, without suspending. Fails only with `targetContextMismatch`: the target does not fit
  // the page's submission source. What cannot be examined is evidence with the status "unknown".
  virtual std::expected<BrowserChromeInstallationEvidence, ConversationBrowserConnectionSetupFailure>
  installationEvidence(const AgentRuntimeBrowserConnectionSetupTarget& target,
                       const AgentSubmissionSourceSnapshot& source) = 0;

  // Main thread. Calls `liveness` before and between its steps and stops with its failure.
  virtual boost::asio::awaitable<std::expected<void, ConversationBrowserConnectionSetupFailure>> perform(
      BrowserConnectionSetupAction action, AgentRuntimeBrowserConnectionSetupElicitation elicitation,
      AgentSubmissionSourceSnapshot source, foundation::ContinuousClock::time_point deadline,
      BrowserConnectionSetupLivenessCheck liveness) = 0;
};

}  // namespace wayfern
