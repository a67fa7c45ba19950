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
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

class VadedClientDisconnectReason {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    standardInputWriteFailed,
    standardOutputReadFailed,
    protocolFailure,
    processExited,
    standardOutputClosed,
    shutdown
  );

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

  static VadedClientDisconnectReason standardInputWriteFailed(std::int32_t code);
  static VadedClientDisconnectReason standardOutputReadFailed(std::int32_t code);
  static VadedClientDisconnectReason protocolFailure(VadedProtocolFailure failure);
  static VadedClientDisconnectReason processExited(std::int32_t status);
  static VadedClientDisconnectReason standardOutputClosed();
  static VadedClientDisconnectReason shutdown();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  std::string_view code() const;
  // "processExited(status: 9)", "protocolFailure(Wayfern.VadedProtocolFailure.emptyLine)", "shutdown".
  std::string plainText() const;
  // "Wayfern.VadedClientDisconnectReason." followed by the plain form.
  std::string qualifiedText() const;

  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(VadedClientDisconnectReason, Payload);

 private:
  VadedClientDisconnectReason(Case kind, Payload payload);
  Case kind_;
  Payload payload_;
};

class VadedClientFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    relayControlFailed,
    pendingRequestCapacityExceeded,
    requestCancelled,
    standardInputWriteFailed,
    serverError,
    responseDecodingFailed,
    disconnected,
    protocolFailure,
    notConnected,
    requestIdentifierExhausted,
    eventConsumerAlreadyWaiting,
    eventReceiveCancelled
  );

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

  static VadedClientFailure relayControlFailed(std::string code, bool accountRequestMayHaveExecuted);
  static VadedClientFailure pendingRequestCapacityExceeded(std::int64_t limit);
  static VadedClientFailure requestCancelled(VadedRequestID id, bool requestMayHaveExecuted);
  static VadedClientFailure standardInputWriteFailed(std::int32_t code);
  static VadedClientFailure serverError(VadedRequestID id, std::int64_t code, std::string message,
                                        std::optional<VadedJSONValue> data);
  static VadedClientFailure responseDecodingFailed(std::string method, VadedProtocolFailure failure);
  static VadedClientFailure disconnected(VadedClientDisconnectReason reason);
  static VadedClientFailure protocolFailure(VadedProtocolFailure failure);
  static VadedClientFailure notConnected();
  static VadedClientFailure requestIdentifierExhausted();
  static VadedClientFailure eventConsumerAlreadyWaiting();
  static VadedClientFailure eventReceiveCancelled();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  std::string_view code() const;
  // "pendingRequestCapacityExceeded(limit: 4096)",
  // "disconnected(Wayfern.VadedClientDisconnectReason.processExited(status: 9))". An absent `data`
  // of serverError is written as nil, a present one as compact JSON.
  std::string plainText() const;
  // "Wayfern.VadedClientFailure." followed by the plain form.
  std::string qualifiedText() const;

  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(VadedClientFailure, Payload);

 private:
  VadedClientFailure(Case kind, Payload payload);
  Case kind_;
  Payload payload_;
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
