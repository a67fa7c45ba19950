#pragma once
// Why a line of the app-server protocol could not be decoded or encoded, or why an exchange broke
// the protocol. The case name is the stable failure code.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

// The cases and what each carries.
#define VADED_PROTOCOL_FAILURE_CASES                                                                 \
  ((lineByteLimitExceeded, LineByteLimit, ((std::int64_t, limit))((std::int64_t, actual))))          \
  ((maximumDepthExceeded, Limit, ((std::int64_t, limit))))                                           \
  ((maximumNodeCountExceeded, Limit, ((std::int64_t, limit))))                                       \
  ((responseIDMismatch, ResponseIDMismatch, ((VadedRequestID, expected))((VadedRequestID, actual)))) \
  ((unexpectedResponseID, VadedRequestID))                                                           \
  ((remoteError, RemoteError, ((std::int64_t, code))((std::string, message))))                       \
  ((unexpectedInboundMethod, InboundMethod, ((std::string, method))))                                \
  ((emptyLine))                                                                                      \
  ((invalidUTF8))                                                                                    \
  ((invalidJSON))                                                                                    \
  ((duplicateObjectKey))                                                                             \
  ((topLevelObjectRequired))                                                                         \
  ((jsonRPCHeaderMustBeOmitted))                                                                     \
  ((invalidRequestID))                                                                               \
  ((invalidMethod))                                                                                  \
  ((invalidEnvelope))                                                                                \
  ((resultDecodingFailed))

class VadedProtocolFailure {
 public:
  struct LineByteLimit {
    std::int64_t limit = 0;
    std::int64_t actual = 0;
    friend bool operator==(const LineByteLimit&, const LineByteLimit&) = default;
  };
  // The depth or node-count limit that was exceeded.
  struct Limit {
    std::int64_t limit = 0;
    friend bool operator==(const Limit&, const Limit&) = default;
  };
  struct ResponseIDMismatch {
    VadedRequestID expected;
    VadedRequestID actual;
    friend bool operator==(const ResponseIDMismatch&, const ResponseIDMismatch&) = default;
  };
  struct RemoteError {
    std::int64_t code = 0;
    std::string message;
    friend bool operator==(const RemoteError&, const RemoteError&) = default;
  };
  struct InboundMethod {
    std::string method;
    friend bool operator==(const InboundMethod&, const InboundMethod&) = default;
  };
  // unexpectedResponseID carries the VadedRequestID itself.
  using Payload = std::variant<std::monostate, LineByteLimit, Limit, ResponseIDMismatch, VadedRequestID, RemoteError,
                               InboundMethod>;
  FOUNDATION_FAILURE_CASES(VadedProtocolFailure, VADED_PROTOCOL_FAILURE_CASES);

  // The case name, the stable failure code.
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
  // "lineByteLimitExceeded(limit: 65536, actual: 65537)",
  // "unexpectedResponseID(Wayfern.VadedRequestID.integer(7))", "emptyLine".
  std::string plainText() const;
  // "Wayfern.VadedProtocolFailure." followed by the plain form.
  std::string qualifiedText() const;
};

}  // namespace wayfern
