#pragma once
// The four messages the application writes to the app-server and the four kinds it receives.
// The protocol is JSON-RPC without its version member: "jsonrpc" is never written and is refused.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"

namespace wayfern {

// {"id", "method", "params"}; "params" is always written.
struct VadedWireRequest {
  VadedRequestID id;
  std::string method;
  VadedJSONValue params;
  friend bool operator==(const VadedWireRequest&, const VadedWireRequest&) = default;
};

// {"method", "params"?}; absent params are left out, present null params are written as null.
struct VadedWireNotification {
  std::string method;
  std::optional<VadedJSONValue> params;
  friend bool operator==(const VadedWireNotification&, const VadedWireNotification&) = default;
};

// {"id", "result"}: the answer to a server request.
struct VadedWireResponse {
  VadedRequestID id;
  VadedJSONValue result;
  friend bool operator==(const VadedWireResponse&, const VadedWireResponse&) = default;
};

// {"error": {"code", "data"?, "message"}, "id"}: the error reply to a server request.
struct VadedWireError {
  struct Body {
    std::int64_t code = 0;
    std::string message;
    std::optional<VadedJSONValue> data;
    friend bool operator==(const Body&, const Body&) = default;
  };
  VadedRequestID id;
  Body error;
  friend bool operator==(const VadedWireError&, const VadedWireError&) = default;
};

foundation::Json toJSON(const VadedWireRequest& request);
foundation::Json toJSON(const VadedWireNotification& notification);
foundation::Json toJSON(const VadedWireResponse& response);
foundation::Json toJSON(const VadedWireError::Body& body);
foundation::Json toJSON(const VadedWireError& error);

// One classified inbound line.
class VadedInboundEnvelope {
 public:
  enum class Case { response, error, serverRequest, notification };

  struct Response {
    VadedRequestID id;
    VadedJSONValue result;
    friend bool operator==(const Response&, const Response&) = default;
  };
  struct Error {
    VadedRequestID id;
    std::int64_t code = 0;
    std::string message;
    std::optional<VadedJSONValue> data;
    friend bool operator==(const Error&, const Error&) = default;
  };
  struct ServerRequest {
    VadedRequestID id;
    std::string method;  // never empty
    std::optional<VadedJSONValue> params;
    friend bool operator==(const ServerRequest&, const ServerRequest&) = default;
  };
  struct Notification {
    std::string method;  // never empty
    std::optional<VadedJSONValue> params;
    friend bool operator==(const Notification&, const Notification&) = default;
  };
  using Variant = std::variant<Response, Error, ServerRequest, Notification>;

  VadedInboundEnvelope(Response response) : value_(std::move(response)) {}
  VadedInboundEnvelope(Error error) : value_(std::move(error)) {}
  VadedInboundEnvelope(ServerRequest request) : value_(std::move(request)) {}
  VadedInboundEnvelope(Notification notification) : value_(std::move(notification)) {}

  Case kind() const { return static_cast<Case>(value_.index()); }
  const Response* ifResponse() const { return std::get_if<Response>(&value_); }
  const Error* ifError() const { return std::get_if<Error>(&value_); }
  const ServerRequest* ifServerRequest() const { return std::get_if<ServerRequest>(&value_); }
  const Notification* ifNotification() const { return std::get_if<Notification>(&value_); }
  const Variant& value() const { return value_; }
  Variant& value() { return value_; }

  friend bool operator==(const VadedInboundEnvelope&, const VadedInboundEnvelope&) = default;

 private:
  Variant value_;
};

}  // namespace wayfern
