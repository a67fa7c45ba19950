#include "signin/plan/plan_type.hpp"

#include <utility>

namespace vaded_protocol::auth {

std::optional<KnownPlan> known_plan_from_name(std::string_view name) {
  if (name == "hc") return KnownPlan::enterprise;
  if (name == "education") return KnownPlan::edu;
  return foundation::caseFromName<KnownPlan>(name);
}

PlanType plan_type_from_text(std::string_view text) {
  if (auto known = known_plan_from_name(text)) return *known;
  return UnknownPlan{std::string(text)};
}

std::string plan_type_raw(const PlanType& plan) {
  if (const auto* known = std::get_if<KnownPlan>(&plan)) return std::string(foundation::caseName(*known));
  return std::get<UnknownPlan>(plan).text;
}

}  // namespace vaded_protocol::auth

namespace vaded_protocol::account {

PlanType plan_type_from_name(std::string_view name) {
  return foundation::caseFromName<PlanType>(name).value_or(PlanType::unknown);
}

std::string_view plan_type_name(PlanType plan) { return foundation::caseName(plan); }

PlanType from_auth_plan(const vaded_protocol::auth::PlanType& plan) {
  if (const auto* known = std::get_if<vaded_protocol::auth::KnownPlan>(&plan)) {
    return static_cast<PlanType>(std::to_underlying(*known));
  }
  return PlanType::unknown;
}

}  // namespace vaded_protocol::account
