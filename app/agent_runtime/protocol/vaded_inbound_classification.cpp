#include "app/agent_runtime/protocol/vaded_inbound_classification.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wayfern {

namespace {

using Failure = VadedProtocolFailure;
using Envelope = VadedInboundEnvelope;

// The members classification looks at, found in one pass over the object.
struct EnvelopeMembers {
  bool jsonrpc = false;
  VadedJSONValue* id = nullptr;
  VadedJSONValue* method = nullptr;
  VadedJSONValue* result = nullptr;
  VadedJSONValue* error = nullptr;
  VadedJSONValue* params = nullptr;
};

EnvelopeMembers envelopeMembers(VadedJSONObject& object) {
  EnvelopeMembers members;
  for (auto& [name, value] : object) {
    const std::string_view key = name;
    if (key == "id") {
      members.id = &value;
    } else if (key == "method") {
      members.method = &value;
    } else if (key == "params") {
      members.params = &value;
    } else if (key == "result") {
      members.result = &value;
    } else if (key == "error") {
      members.error = &value;
    } else if (key == "jsonrpc") {
      members.jsonrpc = true;
    }
  }
  return members;
}

std::optional<VadedJSONValue> taken(VadedJSONValue* member) {
  if (!member) return std::nullopt;
  return std::move(*member);
}

std::expected<Envelope, Failure> errorReply(VadedRequestID id, VadedJSONValue& error) {
  auto* body = error.ifObject();
  if (!body) return std::unexpected(Failure::invalidEnvelope());
  VadedJSONValue* code = nullptr;
  VadedJSONValue* message = nullptr;
  VadedJSONValue* data = nullptr;
  for (auto& [name, value] : *body) {
    if (name == "code") code = &value;
    if (name == "message") message = &value;
    if (name == "data") data = &value;
  }
  if (!code || !code->ifInteger() || !message || !message->ifString()) return std::unexpected(Failure::invalidEnvelope());
  return Envelope::Error{std::move(id), *code->ifInteger(), *message->ifString(), taken(data)};
}

}  // namespace

std::expected<VadedInboundEnvelope, VadedProtocolFailure> classifyInboundValue(VadedJSONValue value) {
  auto* object = value.ifObject();
  if (!object) return std::unexpected(Failure::topLevelObjectRequired());
  const EnvelopeMembers members = envelopeMembers(*object);
  if (members.jsonrpc) return std::unexpected(Failure::jsonRPCHeaderMustBeOmitted());

  std::optional<VadedRequestID> id;
  if (members.id) {
    if (const auto* integer = members.id->ifInteger()) {
      id = VadedRequestID::integer(*integer);
    } else if (const auto* text = members.id->ifString(); text && !text->empty()) {
      id = VadedRequestID::string(*text);
    } else {
      return std::unexpected(Failure::invalidRequestID());
    }
  }
  const std::string* method = members.method ? members.method->ifString() : nullptr;
  if (members.method && (!method || method->empty())) return std::unexpected(Failure::invalidMethod());

  // A member holding null is present: presence is all the table asks about.
  const bool hasResult = members.result != nullptr;
  const bool hasError = members.error != nullptr;
  if (method && !hasResult && !hasError) {
    if (!id) return Envelope::Notification{*method, taken(members.params)};
    return Envelope::ServerRequest{std::move(*id), *method, taken(members.params)};
  }
  if (id && !method && hasResult && !hasError) return Envelope::Response{std::move(*id), std::move(*members.result)};
  if (id && !method && !hasResult && hasError) return errorReply(std::move(*id), *members.error);
  return std::unexpected(Failure::invalidEnvelope());
}

}  // namespace wayfern
