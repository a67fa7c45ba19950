#include "app/agent_runtime/client/vaded_client_failure.hpp"

#include <type_traits>
#include <utility>

#include "foundation/contract/contract_violation.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(VadedClientDisconnectReason, Payload);

VadedClientDisconnectReason::VadedClientDisconnectReason(Case kind, Payload payload)
    : kind_(kind), payload_(std::move(payload)) {}

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(VadedClientFailure, Payload);

VadedClientFailure::VadedClientFailure(Case kind, Payload payload)
    : kind_(kind), payload_(std::move(payload)) {}

namespace {

constexpr std::string_view kDisconnectReasonTypeName = "VadedClientDisconnectReason";
constexpr std::string_view kClientFailureTypeName = "VadedClientFailure";

// JSON data inside a text form: compact JSON, or a marker for a value no JSON text can hold.
std::string renderedData(const std::optional<VadedJSONValue>& data) {
  if (!data) return "nil";
  auto text = foundation::writeJson(*data);
  return text ? *text : "<non-finite number>";
}

}  // namespace

VadedClientDisconnectReason VadedClientDisconnectReason::standardInputWriteFailed(std::int32_t code) {
  return {Case::standardInputWriteFailed, SystemError{code}};
}
VadedClientDisconnectReason VadedClientDisconnectReason::standardOutputReadFailed(std::int32_t code) {
  return {Case::standardOutputReadFailed, SystemError{code}};
}
VadedClientDisconnectReason VadedClientDisconnectReason::protocolFailure(VadedProtocolFailure failure) {
  return {Case::protocolFailure, std::move(failure)};
}
VadedClientDisconnectReason VadedClientDisconnectReason::processExited(std::int32_t status) {
  return {Case::processExited, ExitStatus{status}};
}
VadedClientDisconnectReason VadedClientDisconnectReason::standardOutputClosed() {
  return {Case::standardOutputClosed, std::monostate{}};
}
VadedClientDisconnectReason VadedClientDisconnectReason::shutdown() { return {Case::shutdown, std::monostate{}}; }

std::string_view VadedClientDisconnectReason::code() const {
  return foundation::caseName(kind_);
}

std::string VadedClientDisconnectReason::plainText() const {
  foundation::FailureText text(code());
  if (const auto* error = std::get_if<SystemError>(&payload_)) text.integer("code", error->code);
  if (const auto* failure = std::get_if<VadedProtocolFailure>(&payload_)) text.raw("", failure->qualifiedText());
  if (const auto* exit = std::get_if<ExitStatus>(&payload_)) text.integer("status", exit->status);
  return text.plain();
}

std::string VadedClientDisconnectReason::qualifiedText() const {
  return foundation::qualifiedText(kDisconnectReasonTypeName, plainText());
}

VadedClientFailure VadedClientFailure::relayControlFailed(std::string code, bool accountRequestMayHaveExecuted) {
  return {Case::relayControlFailed, RelayControl{std::move(code), accountRequestMayHaveExecuted}};
}
VadedClientFailure VadedClientFailure::pendingRequestCapacityExceeded(std::int64_t limit) {
  return {Case::pendingRequestCapacityExceeded, PendingRequestLimit{limit}};
}
VadedClientFailure VadedClientFailure::requestCancelled(VadedRequestID id, bool requestMayHaveExecuted) {
  return {Case::requestCancelled, RequestCancellation{std::move(id), requestMayHaveExecuted}};
}
VadedClientFailure VadedClientFailure::standardInputWriteFailed(std::int32_t code) {
  return {Case::standardInputWriteFailed, SystemError{code}};
}
VadedClientFailure VadedClientFailure::serverError(VadedRequestID id, std::int64_t code, std::string message,
                                                   std::optional<VadedJSONValue> data) {
  return {Case::serverError, ServerError{std::move(id), code, std::move(message), std::move(data)}};
}
VadedClientFailure VadedClientFailure::responseDecodingFailed(std::string method, VadedProtocolFailure failure) {
  return {Case::responseDecodingFailed, ResponseDecoding{std::move(method), std::move(failure)}};
}
VadedClientFailure VadedClientFailure::disconnected(VadedClientDisconnectReason reason) {
  return {Case::disconnected, std::move(reason)};
}
VadedClientFailure VadedClientFailure::protocolFailure(VadedProtocolFailure failure) {
  return {Case::protocolFailure, std::move(failure)};
}
VadedClientFailure VadedClientFailure::notConnected() { return {Case::notConnected, std::monostate{}}; }
VadedClientFailure VadedClientFailure::requestIdentifierExhausted() {
  return {Case::requestIdentifierExhausted, std::monostate{}};
}
VadedClientFailure VadedClientFailure::eventConsumerAlreadyWaiting() {
  return {Case::eventConsumerAlreadyWaiting, std::monostate{}};
}
VadedClientFailure VadedClientFailure::eventReceiveCancelled() {
  return {Case::eventReceiveCancelled, std::monostate{}};
}

std::string_view VadedClientFailure::code() const {
  return foundation::caseName(kind_);
}

std::string VadedClientFailure::plainText() const {
  foundation::FailureText text(code());
  std::visit(
      [&text](const auto& payload) {
        using P = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<P, RelayControl>) {
          text.text("code", payload.code).boolean("accountRequestMayHaveExecuted", payload.accountRequestMayHaveExecuted);
        } else if constexpr (std::is_same_v<P, PendingRequestLimit>) {
          text.integer("limit", payload.limit);
        } else if constexpr (std::is_same_v<P, RequestCancellation>) {
          text.raw("id", payload.id.qualifiedText()).boolean("requestMayHaveExecuted", payload.requestMayHaveExecuted);
        } else if constexpr (std::is_same_v<P, SystemError>) {
          text.integer("code", payload.code);
        } else if constexpr (std::is_same_v<P, ServerError>) {
          text.raw("id", payload.id.qualifiedText())
              .integer("code", payload.code)
              .text("message", payload.message)
              .raw("data", renderedData(payload.data));
        } else if constexpr (std::is_same_v<P, ResponseDecoding>) {
          text.text("method", payload.method).raw("failure", payload.failure.qualifiedText());
        } else if constexpr (std::is_same_v<P, VadedClientDisconnectReason> || std::is_same_v<P, VadedProtocolFailure>) {
          text.raw("", payload.qualifiedText());
        }
      },
      payload_);
  return text.plain();
}

std::string VadedClientFailure::qualifiedText() const {
  return foundation::qualifiedText(kClientFailureTypeName, plainText());
}

VadedRequestExecution classifyRequestExecution(const VadedClientFailure& failure) {
  using Case = VadedClientFailure::Case;
  const auto flag = [](bool mayHaveExecuted) {
    return mayHaveExecuted ? VadedRequestExecution::mayHaveExecuted : VadedRequestExecution::notExecuted;
  };
  switch (failure.kind()) {
    case Case::requestCancelled:
      return flag(std::get<VadedClientFailure::RequestCancellation>(failure.payload()).requestMayHaveExecuted);
    case Case::serverError:
      return VadedRequestExecution::answered;
    case Case::relayControlFailed:
      return flag(std::get<VadedClientFailure::RelayControl>(failure.payload()).accountRequestMayHaveExecuted);
    case Case::standardInputWriteFailed:
    case Case::responseDecodingFailed:
    case Case::disconnected:
      return VadedRequestExecution::mayHaveExecuted;
    case Case::pendingRequestCapacityExceeded:
    case Case::protocolFailure:
    case Case::notConnected:
    case Case::requestIdentifierExhausted:
    case Case::eventConsumerAlreadyWaiting:
    case Case::eventReceiveCancelled:
      return VadedRequestExecution::notExecuted;
  }
  foundation::contractViolation("a VadedClientFailure of no known case");
}

bool isQuietEventStreamEnd(const VadedClientFailure& failure) {
  return failure == VadedClientFailure::eventReceiveCancelled() ||
         failure == VadedClientFailure::disconnected(VadedClientDisconnectReason::shutdown());
}

}  // namespace wayfern
