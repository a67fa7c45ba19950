#include "app/model_service_values/rejection_evidence.hpp"

namespace wayfern {

void addRejectionEvidence(foundation::JsonObject& object, const foundation::JsonObject& modelFacingEvidence) {
  for (const auto& [name, value] : modelFacingEvidence) object[name] = value;
}

}  // namespace wayfern
