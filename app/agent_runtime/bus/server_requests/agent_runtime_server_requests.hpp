#pragma once
// AgentRuntimeServerRequests: the runtime's approvals, user input and elicitations. It gives each
// arriving request an identity, records it on its thread's route (answering at once one it cannot
// take), withdraws it when the runtime resolves it, and sends every answer through one path that
// checks the request is still pending with exactly the identity the answer names; browser
// connection-setup elicitations are read, claimed and cancelled here too. The requests themselves live
// on the thread routes.
//
// Bound to the bus's strand: the bus calls it from its own bodies, and it reaches the bus only
// through `AgentRuntimeServerRequestHost`.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/bus/routes/agent_runtime_thread_routes.hpp"
#include "app/agent_runtime/bus/server_requests/browser_connection_setup_reply_authorization.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_routing_failure.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation_failure.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_mcp_elicitation_url_failure.hpp"
#include "app/agent_runtime/infrastructure/supervision/agent_runtime_supervisor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// What the server requests need of the bus; called on its strand.
class AgentRuntimeServerRequestHost {
 public:
  virtual bool acceptsWork() const = 0;
  // Server requests and tool calls share one id space.
  virtual bool isDynamicToolCall(const VadedRequestID& requestID) const = 0;
  // Whether the id belonged to a tool call in flight, which is then cancelled.
  virtual boost::asio::awaitable<bool> takeDynamicToolCall(VadedRequestID requestID, ThreadID threadID) = 0;
  // A routing failure for the runtime-scope consumers.
  virtual boost::asio::awaitable<void> deliverRuntimeRoutingFailure(AgentRuntimeRoutingFailure failure) = 0;
  virtual boost::asio::awaitable<void> deliverToThread(AgentRuntimeDelivery delivery, ThreadID threadID) = 0;
  // A request left the thread's route: the runtime's subscription goes once nothing uses the thread.
  virtual void unsubscribeThreadIfUnusedNow(const ThreadID& threadID) = 0;

 protected:
  ~AgentRuntimeServerRequestHost() = default;
};

class AgentRuntimeServerRequests {
 public:
  using ReplyResult = std::expected<void, AgentRuntimeBusFailure>;
  using BrowserConnectionSetupResult = std::expected<AgentRuntimeBrowserConnectionSetupElicitation,
                                                     AgentRuntimeBrowserConnectionSetupElicitationFailure>;
  // The asking server's name and the address, as the request carried them.
  using McpElicitationURL = std::pair<std::string, std::string>;
  using McpElicitationURLResult = std::expected<McpElicitationURL, AgentRuntimeMcpElicitationURLFailure>;

  // The host, the routes and the clock outlive this object.
  AgentRuntimeServerRequests(AgentRuntimeBusStrandBinding binding, AgentRuntimeServerRequestHost& host,
                             AgentRuntimeThreadRoutes& routes, std::shared_ptr<AgentRuntimeSupervisor> supervisor,
                             foundation::Clock& clock);

  // A request of the runtime other than a tool call.
  boost::asio::awaitable<void> receive(VadedRequestID requestID, std::string method,
                                       std::optional<VadedJSONValue> params);
  // "serverRequest/resolved": the runtime withdrew a request.
  boost::asio::awaitable<void> resolve(std::optional<VadedJSONValue> params);

  // The page's answer to a request it was shown; browser setup requests are refused.
  boost::asio::awaitable<ReplyResult> answerFromPage(ThreadID threadID, VadedRequestID requestID,
                                                     AgentRuntimeServerRequestMethod method,
                                                     std::string operationDigest, VadedJSONValue result,
                                                     AgentRuntimeBusDeadline deadline);
  // The one way a reply reaches the runtime: the request must still be pending with exactly the
  // expected identity; a browser setup reply needs its authorization. The request is no longer pending
  // once the reply is handed over, whether or not that succeeds.
  boost::asio::awaitable<ReplyResult> reply(AgentRuntimeServerRequestIdentity expected, VadedJSONValue result,
                                            AgentRuntimeBusDeadline deadline,
                                            std::optional<BrowserConnectionSetupReplyAuthorization> authorization);

  // Browser connection setup: the pending setup request read (changing nothing), claimed, its claim
  // given back, or answered with "cancel".
  BrowserConnectionSetupResult readBrowserConnectionSetup(const ThreadID& threadID, const VadedRequestID& requestID,
                                                          std::string_view operationDigest,
                                                          bool requireActiveTurn) const;
  // An automatic claim needs the request's own eligibility or `localChromeAllowsAutomatic`.
  BrowserConnectionSetupResult claimBrowserConnectionSetup(const ThreadID& threadID, const VadedRequestID& requestID,
                                                           std::string_view operationDigest,
                                                           const foundation::Uuid& claimID, bool automatic,
                                                           bool localChromeAllowsAutomatic);
  void clearClaim(const ThreadID& threadID, const VadedRequestID& requestID, const foundation::Uuid& claimID);
  boost::asio::awaitable<ReplyResult> cancelBrowserConnectionSetup(
      ThreadID threadID, VadedRequestID requestID, std::string operationDigest,
      AgentRuntimeBrowserConnectionSetupElicitation elicitation, AgentRuntimeBusDeadline deadline);

  // The server name and address of a pending URL-mode elicitation.
  McpElicitationURLResult mcpElicitationURL(const ThreadID& threadID, const VadedRequestID& requestID,
                                            std::string_view operationDigest) const;

 private:
  boost::asio::awaitable<void> declineAutomatically(VadedRequestID requestID);
  boost::asio::awaitable<void> rejectInvalid(VadedRequestID requestID, AgentRuntimeServerRequestIdentityFailure failure);
  // The pending request under `requestID` when it is pending on `threadID`; never creates a route.
  const AgentRuntimePendingServerRequest* find(const ThreadID& threadID, const VadedRequestID& requestID) const;
  std::expected<void, AgentRuntimeBusFailure> authorizeBrowserConnectionSetupReply(
      const AgentRuntimePendingServerRequest& pending, const AgentRuntimeThreadRouteState& route,
      const BrowserConnectionSetupReplyAuthorization& authorization) const;
  // True when an invalid setup request was answered here ("cancel"); it is then not delivered.
  boost::asio::awaitable<bool> settleBrowserConnectionSetupOnArrival(ThreadID threadID, VadedRequestID requestID);

  const AgentRuntimeBusStrandBinding binding_;
  AgentRuntimeServerRequestHost& host_;
  AgentRuntimeThreadRoutes& routes_;
  const std::shared_ptr<AgentRuntimeSupervisor> supervisor_;
  foundation::Clock& clock_;
};

}  // namespace wayfern
