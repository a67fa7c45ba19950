#pragma once
// The failures of the app-server client and its event queue, and why a connection ended. The case
// name is the stable failure code; the text forms only feed diagnostics, after redaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_protocol_failure.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

// The cases and what each carries.
#define VADED_CLIENT_DISCONNECT_REASON_CASES                        \
  ((standardInputWriteFailed, SystemError, ((std::int32_t, code)))) \
  ((standardOutputReadFailed, SystemError, ((std::int32_t, code)))) \
  ((protocolFailure, VadedProtocolFailure))                         \
  ((processExited, ExitStatus, ((std::int32_t, status))))           \
  ((standardOutputClosed))                                          \
  ((shutdown))

class VadedClientDisconnectReason {
 public:
  // A failed write or read, with the system error number.
  struct SystemError {
    std::int32_t code = 0;
    friend bool operator==(const SystemError&, const SystemError&) = default;
  };
  struct ExitStatus {
    std::int32_t status = 0;
    friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
  };
  using Payload = std::variant<std::monostate, SystemError, VadedProtocolFailure, ExitStatus>;
  FOUNDATION_FAILURE_CASES(VadedClientDisconnectReason, VADED_CLIENT_DISCONNECT_REASON_CASES);

  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
  // "processExited(status: 9)", "protocolFailure(Wayfern.VadedProtocolFailure.emptyLine)", "shutdown".
  std::string plainText() const;
  // "Wayfern.VadedClientDisconnectReason." followed by the plain form.
  std::string qualifiedText() const;
};

// The cases and what each carries.
#define VADED_CLIENT_FAILURE_CASES                                                                               \
  ((relayControlFailed, RelayControl, ((std::string, code))((bool, accountRequestMayHaveExecuted))))             \
  ((pendingRequestCapacityExceeded, PendingRequestLimit, ((std::int64_t, limit))))                               \
  ((requestCancelled, RequestCancellation, ((VadedRequestID, id))((bool, requestMayHaveExecuted))))              \
  ((standardInputWriteFailed, SystemError, ((std::int32_t, code))))                                              \
  ((serverError, ServerError,                                                                                    \
    ((VadedRequestID, id))((std::int64_t, code))((std::string, message))((std::optional<VadedJSONValue>, data)))) \
  ((responseDecodingFailed, ResponseDecoding, ((std::string, method))((VadedProtocolFailure, failure))))         \
  ((disconnected, VadedClientDisconnectReason))                                                                  \
  ((protocolFailure, VadedProtocolFailure))                                                                      \
  ((notConnected))                                                                                               \
  ((requestIdentifierExhausted))                                                                                 \
  ((eventConsumerAlreadyWaiting))                                                                                \
  ((eventReceiveCancelled))

class VadedClientFailure {
 public:
  struct RelayControl {
    std::string code;  // the relay control failure's text form, or "rotationAbortUnknown"
    bool accountRequestMayHaveExecuted = false;
    friend bool operator==(const RelayControl&, const RelayControl&) = default;
  };
  struct PendingRequestLimit {
    std::int64_t limit = 0;
    friend bool operator==(const PendingRequestLimit&, const PendingRequestLimit&) = default;
  };
  struct RequestCancellation {
    VadedRequestID id;
    bool requestMayHaveExecuted = false;  // true once the request line had been written
    friend bool operator==(const RequestCancellation&, const RequestCancellation&) = default;
  };
  struct SystemError {
    std::int32_t code = 0;
    friend bool operator==(const SystemError&, const SystemError&) = default;
  };
  struct ServerError {
    VadedRequestID id;
    std::int64_t code = 0;
    std::string message;
    std::optional<VadedJSONValue> data;  // absent differs from a present JSON null
    friend bool operator==(const ServerError&, const ServerError&) = default;
  };
  struct ResponseDecoding {
    std::string method;
    VadedProtocolFailure failure;
    friend bool operator==(const ResponseDecoding&, const ResponseDecoding&) = default;
  };
  using Payload = std::variant<std::monostate, RelayControl, PendingRequestLimit, RequestCancellation, SystemError,
                               ServerError, ResponseDecoding, VadedClientDisconnectReason, VadedProtocolFailure>;
  FOUNDATION_FAILURE_CASES(VadedClientFailure, VADED_CLIENT_FAILURE_CASES);

  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
  // "pendingRequestCapacityExceeded(limit: 4096)",
  // "disconnected(Wayfern.VadedClientDisconnectReason.processExited(status: 9))". An absent `data`
  // of serverError is written as nil, a present one as compact JSON.
  std::string plainText() const;
  // "Wayfern.VadedClientFailure." followed by the plain form.
  std::string qualifiedText() const;
};

// Whether the request that ended with a failure may nevertheless have run in the app-server; the
// runtime bus marks transport failures whose outcome is unknown with it.
enum class VadedRequestExecution {
  notExecuted,      // the request never reached the app-server, or no request was involved
  mayHaveExecuted,  // the outcome is unknown
  answered,         // serverError: the app-server answered, so this is no transport failure
};

VadedRequestExecution classifyRequestExecution(const VadedClientFailure& failure);

// True for the two ends of the event stream that the runtime bus does not report as errors: the
// consumer's own cancellation and the application's own shut-down of the connection.
bool isQuietEventStreamEnd(const VadedClientFailure& failure);

}  // namespace wayfern
