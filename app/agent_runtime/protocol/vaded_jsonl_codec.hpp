#pragma once
// One JSON document per line: decoding a received line into a classified envelope (strict scan,
// parse, conversion, classification) and encoding an outgoing message as one canonical line
// (compact, members sorted by name, "/" unescaped, ending in one line feed).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "app/agent_runtime/protocol/vaded_encoded_params.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_protocol_failure.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "app/agent_runtime/protocol/vaded_wire_messages.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

// The limits of one strict scan; each must be at least 1 (a smaller one aborts).
struct VadedJSONScanLimits {
  std::int64_t maximumJSONDepth = 1;      // containers that may enclose a value
  std::int64_t maximumJSONNodeCount = 1;  // values (member names excluded)
};

class VadedJSONLCodec {
 public:
  // Each limit must be at least 1: a smaller one is a programming error and aborts.
  VadedJSONLCodec(std::int64_t maximumLineByteCount, std::int64_t maximumJSONDepth, std::int64_t maximumJSONNodeCount);

  // Largest inbound line without its line feed; largest outbound line including it.
  std::int64_t maximumLineByteCount() const { return maximumLineByteCount_; }
  std::int64_t maximumJSONDepth() const { return maximumJSONDepth_; }
  std::int64_t maximumJSONNodeCount() const { return maximumJSONNodeCount_; }

  // One received line, without its line feed. The first failing check decides the failure: empty
  // line, length, UTF-8, strict scan, trailing bytes, parse, conversion, classification.
  std::expected<VadedInboundEnvelope, VadedProtocolFailure> decodeInboundLine(std::string_view line) const;

  // Scans one JSON value of `bytes` starting exactly at `position` (no whitespace is skipped
  // before it) without building anything, and returns the position just after the value. Checks
  // nesting depth (before counting), value count, literals, string syntax and escapes, the UTF-8
  // of strings and number runs, and unique member names per object (compared after unescaping,
  // canonically equivalent names being equal). Number runs are only delimited: their syntax is
  // the parser's. What may follow the value is the caller's rule.
  // `depth` is the depth of the value scanned; `nodeCount` accumulates the values met.
  static std::expected<std::size_t, VadedProtocolFailure> scanStrictJSONValue(std::string_view bytes,
                                                                              std::size_t position,
                                                                              const VadedJSONScanLimits& limits,
                                                                              std::int64_t depth,
                                                                              std::int64_t& nodeCount);
  // The same for a top-level value: depth 0, a fresh node count.
  static std::expected<std::size_t, VadedProtocolFailure> scanStrictJSONValue(std::string_view bytes,
                                                                              std::size_t position,
                                                                              const VadedJSONScanLimits& limits);

  friend bool operator==(const VadedJSONLCodec&, const VadedJSONLCodec&) = default;

 private:
  std::int64_t maximumLineByteCount_;
  std::int64_t maximumJSONDepth_;
  std::int64_t maximumJSONNodeCount_;
};

// The value as compact text, members sorted by name, "/" unescaped, without a line feed. A number that
// is not finite, or text that is not UTF-8, fails with invalidJSON.
std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONText(const VadedJSONValue& value);

// The message as one line ending in a line feed. A number that is not finite fails with
// invalidJSON; a line longer than `maximumLineByteCount` bytes (line feed included) fails with
// lineByteLimitExceeded.
std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONLine(const VadedWireRequest& message,
                                                                        std::int64_t maximumLineByteCount);
std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONLine(const VadedWireNotification& message,
                                                                        std::int64_t maximumLineByteCount);
std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONLine(const VadedWireResponse& message,
                                                                        std::int64_t maximumLineByteCount);
std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONLine(const VadedWireError& message,
                                                                        std::int64_t maximumLineByteCount);

// One request line around parameters already encoded. An empty method fails with invalidMethod; a line
// longer than `maximumLineByteCount` bytes (line feed included) with lineByteLimitExceeded.
std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONRequest(const VadedRequestID& id,
                                                                           std::string_view method,
                                                                           const VadedEncodedParams& params,
                                                                           std::int64_t maximumLineByteCount);

// The same for parameters given as a value, encoded under the codec's depth limit (parameters deeper
// than it fail with maximumDepthExceeded) and written under its line limit; typed records and values
// give the same line.
std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONRequest(const VadedRequestID& id,
                                                                           std::string_view method,
                                                                           const VadedJSONValue& params,
                                                                           const VadedJSONLCodec& codec);

// Parameters given as a record with a `toJSON` found by argument-dependent lookup.
template <class Params>
std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONRequest(const VadedRequestID& id,
                                                                           std::string_view method,
                                                                           const Params& params,
                                                                           const VadedJSONLCodec& codec) {
  using foundation::toJSON;
  return encodeCanonicalJSONRequest(id, method, VadedJSONValue(toJSON(params)), codec);
}

}  // namespace wayfern
