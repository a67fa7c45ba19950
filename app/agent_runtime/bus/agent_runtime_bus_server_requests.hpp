#pragma once
// The bus's server requests (approvals, user input, elicitations, browser connection setup), for the
// callers that answer them.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/bus/server_requests/browser_connection_setup_reply_authorization.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation_failure.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_mcp_elicitation_url_failure.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_identity.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class AgentRuntimeBusServerRequests {
 public:
  using ServerRequestReplyResult = std::expected<void, AgentRuntimeBusFailure>;
  using BrowserConnectionSetupResult = std::expected<AgentRuntimeBrowserConnectionSetupElicitation,
                                                     AgentRuntimeBrowserConnectionSetupElicitationFailure>;
  // The asking server's name and the address, as the request carried them.
  using McpElicitationURL = std::pair<std::string, std::string>;
  using McpElicitationURLResult = std::expected<McpElicitationURL, AgentRuntimeMcpElicitationURLFailure>;

  virtual ~AgentRuntimeBusServerRequests() = default;

  // The page's answer to a request it was shown: sent once the request is still pending on `threadID`
  // with the method and operation digest the page received. Browser setup requests are refused.
  virtual boost::asio::awaitable<ServerRequestReplyResult> resolveServerRequest(
      ThreadID threadID, VadedRequestID requestID, AgentRuntimeServerRequestMethod method, std::string operationDigest,
      VadedJSONValue result, AgentRuntimeBusDeadline deadline) = 0;
  // The one way a reply reaches the runtime: the request must still be pending with exactly the
  // expected identity; a browser setup reply needs its authorization. The request is no longer pending
  // once the reply is handed over, whether or not that succeeds.
  virtual boost::asio::awaitable<ServerRequestReplyResult> sendServerRequestReply(
      AgentRuntimeServerRequestIdentity expected, VadedJSONValue result, AgentRuntimeBusDeadline deadline,
      std::optional<BrowserConnectionSetupReplyAuthorization> authorization) = 0;

  // Reads the pending browser setup request, changing nothing.
  virtual boost::asio::awaitable<BrowserConnectionSetupResult> browserConnectionSetupElicitation(
      ThreadID threadID, VadedRequestID requestID, std::string operationDigest, bool requireActiveTurn) = 0;
  // Validates the request against the thread's active turn and claims it for the setup `claimID`; an
  // automatic claim uses the request's one attempt, refused unless the request or the local Chrome allows one.
  virtual boost::asio::awaitable<BrowserConnectionSetupResult> claimBrowserConnectionSetup(
      ThreadID threadID, VadedRequestID requestID, std::string operationDigest, foundation::Uuid claimID,
      bool automatic, bool localChromeAllowsAutomatic = false) = 0;
  // Gives the claim back when `claimID` holds it; the automatic attempt stays used.
  virtual boost::asio::awaitable<void> clearServerRequestClaim(ThreadID threadID, VadedRequestID requestID,
                                                               foundation::Uuid claimID) = 0;
  // Answers the setup request with "cancel".
  virtual boost::asio::awaitable<ServerRequestReplyResult> cancelBrowserConnectionSetup(
      ThreadID threadID, VadedRequestID requestID, std::string operationDigest,
      AgentRuntimeBrowserConnectionSetupElicitation elicitation, AgentRuntimeBusDeadline deadline) = 0;
  // The server name and address of a pending URL-mode elicitation, for the page that opens it.
  virtual boost::asio::awaitable<McpElicitationURLResult> mcpElicitationURL(ThreadID threadID, VadedRequestID requestID,
                                                                            std::string operationDigest) = 0;
};

}  // namespace wayfern
