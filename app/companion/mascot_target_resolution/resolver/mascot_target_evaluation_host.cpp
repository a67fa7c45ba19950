#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_host.hpp"

namespace wayfern {

MascotTargetEvaluationTrigger MascotTargetEvaluationRequest::evaluationTrigger() const {
  if (const auto* begun = std::get_if<existing>(&value)) return begun->context.trigger;
  return std::get<trigger>(value).cause;
}

}  // namespace wayfern
