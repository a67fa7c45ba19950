#pragma once
// Why an input action's fields were refused: what was missing, unexpected or invalid.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerActionInvalidFieldReason, duplicateValue, invalidType, invalidValue, matchesSourceWindow,
                      outOfRange)

struct ComputerActionAcceptedIntegerRange {
  std::int64_t minimum = 0;
  std::int64_t maximum = 0;
  friend bool operator==(const ComputerActionAcceptedIntegerRange&, const ComputerActionAcceptedIntegerRange&) = default;
};

struct ComputerActionInvalidField {
  std::string field;
  ComputerActionInvalidFieldReason reason = ComputerActionInvalidFieldReason::invalidValue;
  std::optional<ComputerActionAcceptedIntegerRange> acceptedIntegerRange;  // with outOfRange
  friend bool operator==(const ComputerActionInvalidField&, const ComputerActionInvalidField&) = default;
};

struct ComputerActionFieldEvidence {
  std::string operation;
  std::vector<std::string> missingFields;
  std::vector<std::string> unexpectedFields;
  std::vector<ComputerActionInvalidField> invalidFields;

  // Evidence of exactly one refused value.
  static ComputerActionFieldEvidence invalid(std::string operation, ComputerActionInvalidField field);

  // "operation", then "missingFields", "unexpectedFields" and "invalidFields" when not empty; keys
  // already there are replaced.
  void appendJSONFields(foundation::JsonObject& object) const;
  friend bool operator==(const ComputerActionFieldEvidence&, const ComputerActionFieldEvidence&) = default;
};

}  // namespace wayfern
