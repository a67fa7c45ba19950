#include "app/agent_runtime/protocol/vaded_protocol_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(VadedProtocolFailure, VADED_PROTOCOL_FAILURE_CASES);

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
