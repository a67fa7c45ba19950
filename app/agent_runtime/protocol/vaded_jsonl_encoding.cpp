#include <limits>

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

// A non-finite number, or a text that is not UTF-8, has no JSON form the peer could read.
std::expected<std::string, VadedProtocolFailure> canonicalText(const VadedJSONValue& value) {
  auto text = foundation::writeJson(value, foundation::JsonWriteOptions{.escapeSlash = false});
  if (!text || !foundation::text::isValidUTF8(*text)) return std::unexpected(VadedProtocolFailure::invalidJSON());
  return std::move(*text);
}

std::expected<std::string, VadedProtocolFailure> canonicalLine(const VadedJSONValue& message,
                                                               std::int64_t maximumLineByteCount) {
  auto text = canonicalText(message);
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
                                                                           const VadedJSONValue& params,
                                                                           std::int64_t maximumLineByteCount) {
  if (method.empty()) return std::unexpected(VadedProtocolFailure::invalidMethod());
  auto paramsText = canonicalText(params);
  if (!paramsText) return std::unexpected(std::move(paramsText).error());
  // Reading the text back gives typed records and values one normal form; no limit applies here.
  foundation::JsonReadOptions options;
  options.maximumDepth = std::numeric_limits<std::size_t>::max() / 2;
  options.duplicateMembers = foundation::DuplicateMemberPolicy::keepLast;
  options.allowScalarTopLevel = true;
  auto normalised = foundation::readJson(*paramsText, options);
  if (!normalised) return std::unexpected(VadedProtocolFailure::invalidJSON());
  return encodeCanonicalJSONLine(VadedWireRequest{id, std::string(method), std::move(*normalised)},
                                 maximumLineByteCount);
}

}  // namespace wayfern
