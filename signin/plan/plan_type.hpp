#pragma once
// The two plan vocabularies: the one the id-token reader knows (a known plan, or the text it did not
// recognise) and the one of stored and reported records (a known plan, or "unknown").
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/text/case_name.hpp"

namespace vaded_protocol::auth {

FOUNDATION_NAMED_ENUM(KnownPlan, free, go, plus, pro, prolite, team, self_serve_business_prolite,
                      self_serve_business_usage_based, business, ent26, enterprise_cbp_automation,
                      enterprise_cbp_usage_based, enterprise, edu, edu_plus, edu_pro)

// A canonical name, or one of the extra names the reader accepts ("hc" for enterprise, "education" for
// edu); compared exactly.
std::optional<KnownPlan> known_plan_from_name(std::string_view name);

struct UnknownPlan {
  std::string text;  // as received
  friend bool operator==(const UnknownPlan&, const UnknownPlan&) = default;
};

// `Known` or `Unknown` with the text kept verbatim.
using PlanType = std::variant<KnownPlan, UnknownPlan>;

PlanType plan_type_from_text(std::string_view text);
// The canonical name of a known plan, the received text of an unknown one.
std::string plan_type_raw(const PlanType& plan);

}  // namespace vaded_protocol::auth

namespace vaded_protocol::account {

// The 16 plans by their canonical names, then `unknown`.
FOUNDATION_NAMED_ENUM(PlanType, free, go, plus, pro, prolite, team, self_serve_business_prolite,
                      self_serve_business_usage_based, business, ent26, enterprise_cbp_automation,
                      enterprise_cbp_usage_based, enterprise, edu, edu_plus, edu_pro, unknown)

// Exactly the 16 canonical names; every other name (the extra names and "unknown" included) is `unknown`.
PlanType plan_type_from_name(std::string_view name);
std::string_view plan_type_name(PlanType plan);
// A known plan keeps its index; an unrecognised plan text is dropped.
PlanType from_auth_plan(const vaded_protocol::auth::PlanType& plan);

}  // namespace vaded_protocol::account
