#include <string_view>

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

// A non-finite number, or a text that is not UTF-8, has no JSON form the peer could read.
std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONText(const VadedJSONValue& value) {
  auto text = foundation::writeJson(value, foundation::JsonWriteOptions{.escapeSlash = false});
  if (!text || !foundation::text::isValidUTF8(*text)) return std::unexpected(VadedProtocolFailure::invalidJSON());
  return std::move(*text);
}

namespace {

std::expected<std::string, VadedProtocolFailure> canonicalLine(const VadedJSONValue& message,
                                                               std::int64_t maximumLineByteCount) {
  auto text = encodeCanonicalJSONText(message);
  if (!text) return text;
  const auto lineByteCount = static_cast<std::int64_t>(text->size()) + 1;
  if (lineByteCount > maximumLineByteCount) {
    return std::unexpected(VadedProtocolFailure::lineByteLimitExceeded(maximumLineByteCount, lineByteCount));
  }
  text->push_back('\n');
  return text;
}

}  // namespace

std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONLine(const VadedWireRequest& message,
                                                                        std::int64_t maximumLineByteCount) {
  return canonicalLine(toJSON(message), maximumLineByteCount);
}

std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONLine(const VadedWireNotification& message,
                                                                        std::int64_t maximumLineByteCount) {
  return canonicalLine(toJSON(message), maximumLineByteCount);
}

std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONLine(const VadedWireResponse& message,
                                                                        std::int64_t maximumLineByteCount) {
  return canonicalLine(toJSON(message), maximumLineByteCount);
}

std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONLine(const VadedWireError& message,
                                                                        std::int64_t maximumLineByteCount) {
  return canonicalLine(toJSON(message), maximumLineByteCount);
}

std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONRequest(const VadedRequestID& id,
                                                                           std::string_view method,
                                                                           const VadedEncodedParams& params,
                                                                           std::int64_t maximumLineByteCount) {
  if (method.empty()) return std::unexpected(VadedProtocolFailure::invalidMethod());
  // The envelope is written around null parameters whose text the encoded one then takes the place of:
  // "params" sorts after "id" and "method", so it ends the envelope.
  constexpr std::string_view kPlaceholderEnd = "null}";
  auto line = encodeCanonicalJSONText(toJSON(VadedWireRequest{id, std::string(method), VadedJSONValue()}));
  if (!line) return line;
  line->resize(line->size() - kPlaceholderEnd.size());
  const auto lineByteCount = static_cast<std::int64_t>(line->size() + params.text().size() + 2);
  if (lineByteCount > maximumLineByteCount) {
    return std::unexpected(VadedProtocolFailure::lineByteLimitExceeded(maximumLineByteCount, lineByteCount));
  }
  line->reserve(static_cast<std::size_t>(lineByteCount));
  line->append(params.text());
  line->append("}\n");
  return line;
}

std::expected<std::string, VadedProtocolFailure> encodeCanonicalJSONRequest(const VadedRequestID& id,
                                                                           std::string_view method,
                                                                           const VadedJSONValue& params,
                                                                           const VadedJSONLCodec& codec) {
  if (method.empty()) return std::unexpected(VadedProtocolFailure::invalidMethod());
  auto encoded = VadedEncodedParams::encode(params, codec.maximumJSONDepth());
  if (!encoded) return std::unexpected(std::move(encoded).error());
  return encodeCanonicalJSONRequest(id, method, *encoded, codec.maximumLineByteCount());
}

}  // namespace wayfern
