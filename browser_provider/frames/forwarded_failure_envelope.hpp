#pragma once
// A failure another process reports as a code and an evidence object is taken as the provider's
// forwarded failure only when it has the envelope every provider failure has: a "browserProgram." code
// of at most 128 bytes without NUL, and the six-member evidence object ("status" "failed", "reason" the
// code, "details" an object, "uncertainty" at most 32 texts of 2,048 bytes, "availableNextSteps" at
// most 16 of 256, "decisionRequired" a boolean) that encodes to at most 1 MiB.
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

inline constexpr std::size_t kForwardedFailureCodeBytes = 128;
inline constexpr std::size_t kForwardedFailureEvidenceBytes = 1'048'576;
inline constexpr std::size_t kForwardedFailureTextBytes = 1'048'576;

bool isValidForwardedFailure(std::string_view code, const BrowserProgramJSONValue& evidence);

struct ForwardedFailureEnvelope {
  std::string code;
  BrowserProgramJSONValue evidence;
  friend bool operator==(const ForwardedFailureEnvelope&, const ForwardedFailureEnvelope&) = default;
};

// A program's failure text back into its envelope: the JSON object of exactly "code" and "evidence", at
// most 1 MiB, whose envelope is valid; nothing otherwise.
std::optional<ForwardedFailureEnvelope> decodeForwardedFailureText(std::string_view text);

}  // namespace browser_provider
