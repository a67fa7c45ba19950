#pragma once
// Business failures of the maker's model service (account, plan and credit conditions, given as a
// numeric business code or a known message text) in the two fixed forms the agent runtime expects: a
// JSON answer that is a rejection gets status 400, a transient one 503; an error event of a stream
// becomes a "response.failed" event with the code "invalid_prompt" or "corvane_business_error".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "relay/body/json_object.hpp"

namespace relay {

struct BusinessCode {
  std::int64_t code = 0;
  bool recognised = false;
};

// The integer of a raw JSON value: an integer number, or a string holding a decimal integer; else 0.
std::int64_t businessCode(std::string_view rawValue);
BusinessCode corvaneBusinessCode(const JsonObject& object);
bool isRejectionCode(std::int64_t code);
bool isBusinessRejection(int status, std::string_view body);

// The status a captured JSON answer should carry instead of `status`; nothing when it stays.
std::optional<int> normalizedBusinessStatus(int status, std::string_view capturedBody);

std::string normalizeBusinessFailureEvent(std::string_view payload);
std::string normalizeBusinessFailureFrame(std::string_view frame);
// The frame rewritten for a business failure; nothing when it stays as it is.
std::optional<std::string> rewrittenBusinessFailureFrame(std::string_view frame);
// False only for an event whose top-level type is one that never carries a business failure.
bool mayCarryBusinessFailure(std::string_view payload);

}  // namespace relay
