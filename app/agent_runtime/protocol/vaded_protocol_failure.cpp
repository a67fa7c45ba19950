#include "app/agent_runtime/protocol/vaded_protocol_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(VadedProtocolFailure, Payload);

VadedProtocolFailure::VadedProtocolFailure(Case kind, Payload payload)
    : kind_(kind), payload_(std::move(payload)) {}

VadedProtocolFailure VadedProtocolFailure::lineByteLimitExceeded(std::int64_t limit, std::int64_t actual) {
  return {Case::lineByteLimitExceeded, LineByteLimit{limit, actual}};
}
VadedProtocolFailure VadedProtocolFailure::maximumDepthExceeded(std::int64_t limit) {
  return {Case::maximumDepthExceeded, Limit{limit}};
}
VadedProtocolFailure VadedProtocolFailure::maximumNodeCountExceeded(std::int64_t limit) {
  return {Case::maximumNodeCountExceeded, Limit{limit}};
}
VadedProtocolFailure VadedProtocolFailure::responseIDMismatch(VadedRequestID expected, VadedRequestID actual) {
  return {Case::responseIDMismatch, ResponseIDMismatch{std::move(expected), std::move(actual)}};
}
VadedProtocolFailure VadedProtocolFailure::unexpectedResponseID(VadedRequestID id) {
  return {Case::unexpectedResponseID, std::move(id)};
}
VadedProtocolFailure VadedProtocolFailure::remoteError(std::int64_t code, std::string message) {
  return {Case::remoteError, RemoteError{code, std::move(message)}};
}
VadedProtocolFailure VadedProtocolFailure::unexpectedInboundMethod(std::string method) {
  return {Case::unexpectedInboundMethod, InboundMethod{std::move(method)}};
}
VadedProtocolFailure VadedProtocolFailure::emptyLine() { return {Case::emptyLine, std::monostate{}}; }
VadedProtocolFailure VadedProtocolFailure::invalidUTF8() { return {Case::invalidUTF8, std::monostate{}}; }
VadedProtocolFailure VadedProtocolFailure::invalidJSON() { return {Case::invalidJSON, std::monostate{}}; }
VadedProtocolFailure VadedProtocolFailure::duplicateObjectKey() { return {Case::duplicateObjectKey, std::monostate{}}; }
VadedProtocolFailure VadedProtocolFailure::topLevelObjectRequired() {
  return {Case::topLevelObjectRequired, std::monostate{}};
}
VadedProtocolFailure VadedProtocolFailure::jsonRPCHeaderMustBeOmitted() {
  return {Case::jsonRPCHeaderMustBeOmitted, std::monostate{}};
}
VadedProtocolFailure VadedProtocolFailure::invalidRequestID() { return {Case::invalidRequestID, std::monostate{}}; }
VadedProtocolFailure VadedProtocolFailure::invalidMethod() { return {Case::invalidMethod, std::monostate{}}; }
VadedProtocolFailure VadedProtocolFailure::invalidEnvelope() { return {Case::invalidEnvelope, std::monostate{}}; }
VadedProtocolFailure VadedProtocolFailure::resultDecodingFailed() {
  return {Case::resultDecodingFailed, std::monostate{}};
}

std::string_view VadedProtocolFailure::code() const {
  return foundation::caseName(kind_);
}

std::string VadedProtocolFailure::plainText() const {
  foundation::FailureText text(code());
  if (const auto* lineLimit = std::get_if<LineByteLimit>(&payload_)) {
    text.integer("limit", lineLimit->limit).integer("actual", lineLimit->actual);
  } else if (const auto* limit = std::get_if<Limit>(&payload_)) {
    text.integer("limit", limit->limit);
  } else if (const auto* mismatch = std::get_if<ResponseIDMismatch>(&payload_)) {
    text.raw("expected", mismatch->expected.qualifiedText()).raw("actual", mismatch->actual.qualifiedText());
  } else if (const auto* id = std::get_if<VadedRequestID>(&payload_)) {
    text.raw("", id->qualifiedText());
  } else if (const auto* remote = std::get_if<RemoteError>(&payload_)) {
    text.integer("code", remote->code).text("message", remote->message);
  } else if (const auto* inbound = std::get_if<InboundMethod>(&payload_)) {
    text.text("", inbound->method);
  }
  return text.plain();
}

std::string VadedProtocolFailure::qualifiedText() const {
  return foundation::qualifiedText("VadedProtocolFailure", plainText());
}

}  // namespace wayfern
