#include "app/computer_use/request_model/computer_action_field_evidence.hpp"

#include "app/computer_use/request_model/computer_argument_checks.hpp"

namespace wayfern {

ComputerActionFieldEvidence ComputerActionFieldEvidence::invalid(std::string operation, ComputerActionInvalidField field) {
  ComputerActionFieldEvidence evidence;
  evidence.operation = std::move(operation);
  evidence.invalidFields.push_back(std::move(field));
  return evidence;
}

void ComputerActionFieldEvidence::appendJSONFields(foundation::JsonObject& object) const {
  object.insert_or_assign("operation", operation);
  if (!missingFields.empty()) object.insert_or_assign("missingFields", stringArrayJSON(missingFields));
  if (!unexpectedFields.empty()) object.insert_or_assign("unexpectedFields", stringArrayJSON(unexpectedFields));
  if (!invalidFields.empty()) {
    foundation::JsonArray fields;
    for (const auto& each : invalidFields) {
      foundation::JsonObject field{{"field", each.field}, {"reason", foundation::caseName(each.reason)}};
      if (each.acceptedIntegerRange) {
        field.emplace("acceptedRange", foundation::Json(foundation::JsonObject{
                                           {"minimum", each.acceptedIntegerRange->minimum},
                                           {"maximum", each.acceptedIntegerRange->maximum}}));
      }
      fields.emplace_back(std::move(field));
    }
    object.insert_or_assign("invalidFields", foundation::Json(std::move(fields)));
  }
}

}  // namespace wayfern
