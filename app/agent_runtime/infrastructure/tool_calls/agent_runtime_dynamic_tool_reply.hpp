#pragma once
// The one reply a dynamic tool call gets: the response as the result, or a JSON-RPC error reply whose
// data names the failure's case and nothing more.
#include <cstdint>
#include <string>
#include <variant>

#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call_validation_failure.hpp"
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_dispatch_failure.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

class AgentRuntimeDynamicToolReply {
 public:
  // JSON-RPC 2.0: invalid params, method not found, internal error.
  static constexpr std::int64_t kInvalidParamsCode = -32602;
  static constexpr std::int64_t kMethodNotFoundCode = -32601;
  static constexpr std::int64_t kInternalErrorCode = -32603;

  struct Result {
    VadedJSONValue result;
    friend bool operator==(const Result&, const Result&) = default;
  };
  struct Error {
    std::int64_t code = 0;
    std::string message;
    VadedJSONValue data;  // {"failure": <diagnostic code>}
    friend bool operator==(const Error&, const Error&) = default;
  };

  // -32602 "Invalid dynamic tool call".
  static AgentRuntimeDynamicToolReply invalidCall(const AgentRuntimeDynamicToolCallValidationFailure& failure);
  // -32601 "Dynamic tool unavailable": no provider takes the call, or there is no dispatcher.
  static AgentRuntimeDynamicToolReply unavailable();
  // The response's JSON form, or the error reply of the dispatch failure.
  static AgentRuntimeDynamicToolReply forOutcome(const AgentRuntimeDynamicToolOutcome& outcome);

  const std::variant<Result, Error>& form() const { return form_; }

  friend bool operator==(const AgentRuntimeDynamicToolReply&, const AgentRuntimeDynamicToolReply&) = default;

 private:
  explicit AgentRuntimeDynamicToolReply(std::variant<Result, Error> form) : form_(std::move(form)) {}
  std::variant<Result, Error> form_;
};

}  // namespace wayfern
