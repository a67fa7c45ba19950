#include "app/browser_integration/owned_runtime/preflight/preflight_diagnosis.hpp"

#include <utility>

namespace wayfern {
namespace {

VadedJSONObject diagnosisMembers(std::string_view reason) {
  return {{"status", "needsDiagnosis"},
          {"reason", reason},
          {"stage", "companionConnectionPreflight"},
          {"decisionRequired", true}};
}

}  // namespace

VadedJSONValue makePreflightDiagnosis(std::string_view reason) { return VadedJSONValue(diagnosisMembers(reason)); }

VadedJSONValue makePreflightDiagnosis(std::string_view reason, std::string details) {
  VadedJSONObject diagnosis = diagnosisMembers(reason);
  diagnosis.emplace("details", std::move(details));
  return VadedJSONValue(std::move(diagnosis));
}

VadedJSONValue makePipeReadDiagnosis(const PreflightPipeDrainOutcome& outcome, std::string_view channel) {
  if (const auto* failed = std::get_if<PreflightPipeDrainOutcome::ReadFailed>(&outcome.value)) {
    return makePreflightDiagnosis("preflightPipeReadFailed",
                                  "channel=" + std::string(channel) + ",errno=" + std::to_string(failed->errorNumber));
  }
  return makePreflightDiagnosis("preflightResponseResourceLimit", "channel=" + std::string(channel));
}

std::string errnoDetails(int errorNumber) { return "errno=" + std::to_string(errorNumber); }

}  // namespace wayfern
