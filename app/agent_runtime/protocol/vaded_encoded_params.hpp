#pragma once
// Request parameters written once as canonical JSON text. The bus bounds a command's size by this
// text and the client splices it into the request line, so a large payload is neither written again
// nor read back on its way to the runtime.
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_protocol_failure.hpp"

namespace wayfern {

class VadedEncodedParams {
 public:
  // Compact, members sorted by name, "/" unescaped. A value enclosed by more than `maximumJSONDepth`
  // containers fails with maximumDepthExceeded before anything is written (the runtime's reader holds
  // the same bound); a number that is not finite, or text that is not UTF-8, fails with invalidJSON.
  static std::expected<VadedEncodedParams, VadedProtocolFailure> encode(const VadedJSONValue& params,
                                                                       std::int64_t maximumJSONDepth);

  const std::string& text() const noexcept { return text_; }
  // The size of the same text with every "/" written as "\/": "/" occurs only inside strings, so each
  // one adds exactly one byte.
  std::int64_t byteCountWithEscapedSlashes() const;

  friend bool operator==(const VadedEncodedParams&, const VadedEncodedParams&) = default;

 private:
  explicit VadedEncodedParams(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace wayfern
