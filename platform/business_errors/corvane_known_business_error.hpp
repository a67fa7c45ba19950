#pragma once
// The business codes of the maker's services that the application knows, each with its message and
// its one category, and the lookups by code and by exact message text. Both tables are built once,
// on first use, and are read-only afterwards, so lookups need no lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/business_errors/corvane_business_error_category.hpp"

namespace wayfern {

struct CorvaneKnownBusinessError {
  std::int64_t code = 0;
  std::string message;  // the known-code table's message for `code`
  CorvaneBusinessErrorCategory category = CorvaneBusinessErrorCategory::serviceFailure;
  friend bool operator==(const CorvaneKnownBusinessError&, const CorvaneKnownBusinessError&) = default;
};

// Every known code with its message: the service's own text where we know it, else a short text of
// ours that says what the code's category means.
const std::unordered_map<std::int64_t, std::string_view>& corvaneKnownBusinessCodes();
// Message texts and identifiers the service sends without a code, each with the code it stands for.
const std::unordered_map<std::string_view, std::int64_t>& corvaneBusinessMessageCodes();

// The known error of a code; nothing for a code outside the known-code table.
std::optional<CorvaneKnownBusinessError> corvaneKnownBusinessError(std::int64_t code);
// The known error of a message text, compared exactly and case-sensitively; the message answered is
// the code's table message, not `message`. Nothing for a text outside the message table.
std::optional<CorvaneKnownBusinessError> corvaneKnownBusinessError(std::string_view message);

}  // namespace wayfern
