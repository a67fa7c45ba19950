#include "app/agent_runtime/client/vaded_client_failure.hpp"

#include <type_traits>
#include <utility>

#include "foundation/contract/contract_violation.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(VadedClientFailure, VADED_CLIENT_FAILURE_CASES);

FOUNDATION_DEFINE_FAILURE_CASES(VadedClientDisconnectReason, VADED_CLIENT_DISCONNECT_REASON_CASES);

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
