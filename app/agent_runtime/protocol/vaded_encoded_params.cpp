#include "app/agent_runtime/protocol/vaded_encoded_params.hpp"

#include <algorithm>
#include <utility>

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"

namespace wayfern {
namespace {

// Walks no deeper than one level past the limit, so a value built deeper than any stack allows is
// refused without recursing through it.
bool encodedParamsExceedDepth(const VadedJSONValue& value, std::int64_t depth, std::int64_t maximumDepth) {
  if (depth > maximumDepth) return true;
  if (const auto* array = value.ifArray()) {
    return std::ranges::any_of(*array, [&](const VadedJSONValue& element) {
      return encodedParamsExceedDepth(element, depth + 1, maximumDepth);
    });
  }
  if (const auto* object = value.ifObject()) {
    return std::ranges::any_of(*object, [&](const auto& member) {
      return encodedParamsExceedDepth(member.second, depth + 1, maximumDepth);
    });
  }
  return false;
}

}  // namespace

std::expected<VadedEncodedParams, VadedProtocolFailure> VadedEncodedParams::encode(const VadedJSONValue& params,
                                                                                  std::int64_t maximumJSONDepth) {
  if (encodedParamsExceedDepth(params, 0, maximumJSONDepth)) {
    return std::unexpected(VadedProtocolFailure::maximumDepthExceeded(maximumJSONDepth));
  }
  auto text = encodeCanonicalJSONText(params);
  if (!text) return std::unexpected(std::move(text).error());
  return VadedEncodedParams(std::move(*text));
}

std::int64_t VadedEncodedParams::byteCountWithEscapedSlashes() const {
  return static_cast<std::int64_t>(text_.size() + std::ranges::count(text_, '/'));
}

}  // namespace wayfern
