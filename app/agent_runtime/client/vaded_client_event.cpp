#include "app/agent_runtime/client/vaded_client_event.hpp"

namespace wayfern {

VadedLateResponseOutcome VadedLateResponseOutcome::result(VadedJSONValue value) {
  return VadedLateResponseOutcome(Payload(std::in_place_index<0>, std::move(value)));
}

VadedLateResponseOutcome VadedLateResponseOutcome::serverError(std::int64_t code, std::string message,
                                                               std::optional<VadedJSONValue> data) {
  return VadedLateResponseOutcome(ServerError{code, std::move(message), std::move(data)});
}

VadedClientEvent VadedClientEvent::serverRequest(VadedRequestID id, std::string method,
                                                 std::optional<VadedJSONValue> params) {
  return VadedClientEvent(ServerRequest{std::move(id), std::move(method), std::move(params)});
}

VadedClientEvent VadedClientEvent::notification(std::string method, std::optional<VadedJSONValue> params) {
  return VadedClientEvent(Notification{std::move(method), std::move(params)});
}

VadedClientEvent VadedClientEvent::lateResponse(VadedRequestID id, std::optional<VadedRequestOriginID> originID,
                                                VadedLateResponseOutcome outcome) {
  return VadedClientEvent(LateResponse{std::move(id), std::move(originID), std::move(outcome)});
}

}  // namespace wayfern
