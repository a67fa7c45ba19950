#pragma once
// Why the arguments of a keyboard or pointer call were refused: both decoders share these cases.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/request_model/computer_action_field_evidence.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ComputerInputRequestDecodingFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, unknownFields, invalidActionCount, invalidAction, invalidActionFields,
                               expectedObject, missingWindowID, invalidWindowID, invalidDelivery, missingActions,
                               invalidActionsType,
                               textBudgetExceeded,  // keyboard only
                               invalidFocus);       // keyboard only, never produced by its decoder
  Case kind = Case::expectedObject;
  std::vector<std::string> fields;  // unknownFields
  std::int64_t actual = 0;          // invalidActionCount
  std::int64_t minimum = 0;
  std::int64_t maximum = 0;
  std::int64_t index = 0;                              // invalidAction, invalidActionFields
  std::optional<ComputerActionFieldEvidence> evidence;  // invalidActionFields

  static ComputerInputRequestDecodingFailure of(Case kind);
  static ComputerInputRequestDecodingFailure unknown(std::vector<std::string> fields);
  static ComputerInputRequestDecodingFailure actionCount(std::int64_t actual, std::int64_t minimum, std::int64_t maximum);
  static ComputerInputRequestDecodingFailure invalidAction(std::int64_t index);
  static ComputerInputRequestDecodingFailure invalidFields(std::int64_t index, ComputerActionFieldEvidence evidence);

  std::string_view code() const;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerInputRequestDecodingFailure&, const ComputerInputRequestDecodingFailure&) = default;
};

using ComputerKeyboardRequestDecodingFailure = ComputerInputRequestDecodingFailure;
using ComputerPointerRequestDecodingFailure = ComputerInputRequestDecodingFailure;

}  // namespace wayfern
