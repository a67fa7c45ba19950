#pragma once
// One item a delivery channel carries to its consumer: a notification of the app-server, a request of
// the app-server that waits for a reply, a response that arrived after its requester stopped waiting,
// or a routing failure that concerns the consumer.
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/agent_runtime/client/vaded_client_event.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_routing_failure.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_identity.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"

namespace wayfern {

class AgentRuntimeDelivery {
 public:
  enum class Case { notification, serverRequest, lateResponse, routingFailure };

  struct Notification {
    std::string method;
    std::optional<VadedJSONValue> params;
    friend bool operator==(const Notification&, const Notification&) = default;
  };
  struct ServerRequest {
    AgentRuntimeServerRequestIdentity identity;
    std::optional<VadedJSONValue> params;
    friend bool operator==(const ServerRequest&, const ServerRequest&) = default;
  };
  struct LateResponse {
    VadedRequestID id;
    VadedLateResponseOutcome outcome;
    friend bool operator==(const LateResponse&, const LateResponse&) = default;
  };
  // `replayed`: a failure recorded on a thread's route earlier, handed to a channel opened after it
  // happened (and reported then); false when delivered as it happens.
  struct RoutingFailure {
    AgentRuntimeRoutingFailure failure;
    bool replayed = false;
    friend bool operator==(const RoutingFailure&, const RoutingFailure&) = default;
  };
  using Payload = std::variant<Notification, ServerRequest, LateResponse, RoutingFailure>;

  static AgentRuntimeDelivery notification(std::string method, std::optional<VadedJSONValue> params) {
    return AgentRuntimeDelivery(Notification{std::move(method), std::move(params)});
  }
  static AgentRuntimeDelivery serverRequest(AgentRuntimeServerRequestIdentity identity,
                                            std::optional<VadedJSONValue> params) {
    return AgentRuntimeDelivery(ServerRequest{std::move(identity), std::move(params)});
  }
  static AgentRuntimeDelivery lateResponse(VadedRequestID id, VadedLateResponseOutcome outcome) {
    return AgentRuntimeDelivery(LateResponse{std::move(id), std::move(outcome)});
  }
  static AgentRuntimeDelivery routingFailure(AgentRuntimeRoutingFailure failure, bool replayed) {
    return AgentRuntimeDelivery(RoutingFailure{std::move(failure), replayed});
  }

  Case kind() const { return static_cast<Case>(payload_.index()); }
  const Payload& payload() const { return payload_; }

  friend bool operator==(const AgentRuntimeDelivery&, const AgentRuntimeDelivery&) = default;

 private:
  explicit AgentRuntimeDelivery(Payload payload) : payload_(std::move(payload)) {}
  Payload payload_;
};

}  // namespace wayfern
