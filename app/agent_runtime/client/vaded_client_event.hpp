#pragma once
// What the app-server client hands to its one event consumer: server requests to answer,
// notifications, and responses that arrived after their requester stopped waiting.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"

namespace wayfern {

// How a late response ended: its result, or the app-server's error.
class VadedLateResponseOutcome {
 public:
  enum class Case { result, serverError };

  struct ServerError {
    std::int64_t code = 0;
    std::string message;
    std::optional<VadedJSONValue> data;  // absent differs from a present JSON null
    friend bool operator==(const ServerError&, const ServerError&) = default;
  };
  using Payload = std::variant<VadedJSONValue, ServerError>;

  static VadedLateResponseOutcome result(VadedJSONValue value);
  static VadedLateResponseOutcome serverError(std::int64_t code, std::string message,
                                              std::optional<VadedJSONValue> data);

  Case kind() const { return static_cast<Case>(payload_.index()); }
  const Payload& payload() const { return payload_; }

  friend bool operator==(const VadedLateResponseOutcome&, const VadedLateResponseOutcome&) = default;

 private:
  explicit VadedLateResponseOutcome(Payload payload) : payload_(std::move(payload)) {}
  Payload payload_;
};

class VadedClientEvent {
 public:
  enum class Case { serverRequest, notification, lateResponse };

  // The consumer must answer it with the same id.
  struct ServerRequest {
    VadedRequestID id;
    std::string method;
    std::optional<VadedJSONValue> params;
    friend bool operator==(const ServerRequest&, const ServerRequest&) = default;
  };
  struct Notification {
    std::string method;
    std::optional<VadedJSONValue> params;
    friend bool operator==(const Notification&, const Notification&) = default;
  };
  // The answer to a request still pending whose caller's wait was cancelled; `originID` is the
  // origin the caller gave when it sent the request.
  struct LateResponse {
    VadedRequestID id;
    std::optional<VadedRequestOriginID> originID;
    VadedLateResponseOutcome outcome;
    friend bool operator==(const LateResponse&, const LateResponse&) = default;
  };
  using Payload = std::variant<ServerRequest, Notification, LateResponse>;

  static VadedClientEvent serverRequest(VadedRequestID id, std::string method, std::optional<VadedJSONValue> params);
  static VadedClientEvent notification(std::string method, std::optional<VadedJSONValue> params);
  static VadedClientEvent lateResponse(VadedRequestID id, std::optional<VadedRequestOriginID> originID,
                                       VadedLateResponseOutcome outcome);

  Case kind() const { return static_cast<Case>(payload_.index()); }
  const Payload& payload() const { return payload_; }

  friend bool operator==(const VadedClientEvent&, const VadedClientEvent&) = default;

 private:
  explicit VadedClientEvent(Payload payload) : payload_(std::move(payload)) {}
  Payload payload_;
};

}  // namespace wayfern
