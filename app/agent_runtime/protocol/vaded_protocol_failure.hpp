#pragma once
// Why a line of the app-server protocol could not be decoded or encoded, or why an exchange broke
// the protocol. The case name is the stable failure code.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

class VadedProtocolFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    lineByteLimitExceeded,
    maximumDepthExceeded,
    maximumNodeCountExceeded,
    responseIDMismatch,
    unexpectedResponseID,
    remoteError,
    unexpectedInboundMethod,
    emptyLine,
    invalidUTF8,
    invalidJSON,
    duplicateObjectKey,
    topLevelObjectRequired,
    jsonRPCHeaderMustBeOmitted,
    invalidRequestID,
    invalidMethod,
    invalidEnvelope,
    resultDecodingFailed
  );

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

  static VadedProtocolFailure lineByteLimitExceeded(std::int64_t limit, std::int64_t actual);
  static VadedProtocolFailure maximumDepthExceeded(std::int64_t limit);
  static VadedProtocolFailure maximumNodeCountExceeded(std::int64_t limit);
  static VadedProtocolFailure responseIDMismatch(VadedRequestID expected, VadedRequestID actual);
  static VadedProtocolFailure unexpectedResponseID(VadedRequestID id);
  static VadedProtocolFailure remoteError(std::int64_t code, std::string message);
  static VadedProtocolFailure unexpectedInboundMethod(std::string method);
  static VadedProtocolFailure emptyLine();
  static VadedProtocolFailure invalidUTF8();
  static VadedProtocolFailure invalidJSON();
  static VadedProtocolFailure duplicateObjectKey();
  static VadedProtocolFailure topLevelObjectRequired();
  static VadedProtocolFailure jsonRPCHeaderMustBeOmitted();
  static VadedProtocolFailure invalidRequestID();
  static VadedProtocolFailure invalidMethod();
  static VadedProtocolFailure invalidEnvelope();
  static VadedProtocolFailure resultDecodingFailed();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name, the stable failure code.
  std::string_view code() const;
  // "lineByteLimitExceeded(limit: 65536, actual: 65537)",
  // "unexpectedResponseID(Wayfern.VadedRequestID.integer(7))", "emptyLine".
  std::string plainText() const;
  // "Wayfern.VadedProtocolFailure." followed by the plain form.
  std::string qualifiedText() const;

  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(VadedProtocolFailure, Payload);

 private:
  VadedProtocolFailure(Case kind, Payload payload);
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
