#include "app/agent_runtime/process/lifecycle/companion_preparation_diagnosis.hpp"

#include <utility>

namespace wayfern {

VadedJSONValue companionPreparationDiagnosis(std::string_view reason, std::optional<std::string> details) {
  VadedJSONObject diagnosis{{"status", "needsDiagnosis"}, {"reason", reason}, {"decisionRequired", true}};
  if (details) diagnosis.emplace("details", std::move(*details));
  return diagnosis;
}

}  // namespace wayfern
