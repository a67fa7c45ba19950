#pragma once
// Why the arguments of an accessibility batch were refused, and the object the model gets for it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ComputerAccessibilityRequestDecodingFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, unknownFields, invalidActionCount, invalidInterActionDelayMilliseconds,
                               invalidAction, invalidActionFields, invalidAttributeValue, expectedObject,
                               missingWindowID, invalidWindowID, missingActions, invalidActionsType);
  Case kind = Case::expectedObject;
  std::vector<std::string> fields;     // unknownFields
  std::optional<std::int64_t> actual;  // the two count cases; absent for a delay that was no integer
  std::int64_t minimum = 0;
  std::int64_t maximum = 0;
  std::int64_t index = 0;              // the three action cases
  std::string attribute;               // invalidAttributeValue; not rendered

  static ComputerAccessibilityRequestDecodingFailure of(Case kind);
  static ComputerAccessibilityRequestDecodingFailure atAction(Case kind, std::int64_t index);
  static ComputerAccessibilityRequestDecodingFailure unknown(std::vector<std::string> fields);
  static ComputerAccessibilityRequestDecodingFailure outOfBounds(Case kind, std::optional<std::int64_t> actual,
                                                                 std::int64_t minimum, std::int64_t maximum);

  std::string_view code() const;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerAccessibilityRequestDecodingFailure&,
                         const ComputerAccessibilityRequestDecodingFailure&) = default;
};

}  // namespace wayfern
