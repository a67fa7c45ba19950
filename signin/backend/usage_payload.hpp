#pragma once
// The records of the backend's usage reply and their reader. A nullable field keeps absent (nullopt),
// null (an empty inner optional) and a value apart; an optional field reads null as absent.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace vaded_backend_openapi_models {

template <typename T>
using Nullable = std::optional<std::optional<T>>;

FOUNDATION_NAMED_ENUM(PlanType, guest, free, go, plus, pro, prolite, free_workspace, team, self_serve_business_prolite,
                      self_serve_business_usage_based, business, ent26, enterprise_cbp_automation,
                      enterprise_cbp_usage_based, education, quorum, k12, enterprise, edu, edu_plus, edu_pro, unknown)

FOUNDATION_NAMED_ENUM(RateLimitReachedKind, rate_limit_reached, workspace_owner_credits_depleted,
                      workspace_member_credits_depleted, workspace_owner_usage_limit_reached,
                      workspace_member_usage_limit_reached, unknown)

struct RateLimitReachedType {
  RateLimitReachedKind type;
  friend bool operator==(const RateLimitReachedType&, const RateLimitReachedType&) = default;
};

struct RateLimitWindowSnapshot {
  std::int32_t used_percent;
  std::int32_t limit_window_seconds;
  std::int32_t reset_after_seconds;
  std::int32_t reset_at;
  friend bool operator==(const RateLimitWindowSnapshot&, const RateLimitWindowSnapshot&) = default;
};

struct RateLimitStatusDetails {
  bool allowed;
  bool limit_reached;
  Nullable<RateLimitWindowSnapshot> primary_window;
  Nullable<RateLimitWindowSnapshot> secondary_window;
  friend bool operator==(const RateLimitStatusDetails&, const RateLimitStatusDetails&) = default;
};

struct CreditStatusDetails {
  bool has_credits;
  bool unlimited;
  Nullable<std::string> balance;
  Nullable<foundation::JsonArray> approx_local_messages;
  Nullable<foundation::JsonArray> approx_cloud_messages;
  friend bool operator==(const CreditStatusDetails&, const CreditStatusDetails&) = default;
};

struct SpendControlLimitDetails {
  Nullable<std::string> source;
  std::string limit;
  std::string used;
  std::string remaining;
  std::int32_t used_percent;
  std::int32_t remaining_percent;
  std::int32_t reset_after_seconds;
  std::int32_t reset_at;
  friend bool operator==(const SpendControlLimitDetails&, const SpendControlLimitDetails&) = default;
};

struct SpendControlStatusDetails {
  bool reached;
  Nullable<SpendControlLimitDetails> individual_limit;
  friend bool operator==(const SpendControlStatusDetails&, const SpendControlStatusDetails&) = default;
};

struct AdditionalRateLimitDetails {
  std::string limit_name;
  std::string metered_feature;
  Nullable<RateLimitStatusDetails> rate_limit;
  friend bool operator==(const AdditionalRateLimitDetails&, const AdditionalRateLimitDetails&) = default;
};

struct RateLimitStatusPayload {
  PlanType plan_type;
  Nullable<RateLimitStatusDetails> rate_limit;
  Nullable<CreditStatusDetails> credits;
  Nullable<SpendControlStatusDetails> spend_control;
  Nullable<std::vector<AdditionalRateLimitDetails>> additional_rate_limits;
  Nullable<RateLimitReachedType> rate_limit_reached_type;
  friend bool operator==(const RateLimitStatusPayload&, const RateLimitStatusPayload&) = default;
};

}  // namespace vaded_backend_openapi_models

namespace vaded_backend_client {

struct AdditionalRateLimitWithNormalModel {
  vaded_backend_openapi_models::AdditionalRateLimitDetails details;
  std::optional<std::string> normal_model_slug;
  friend bool operator==(const AdditionalRateLimitWithNormalModel&, const AdditionalRateLimitWithNormalModel&) = default;
};

struct RateLimitResetCreditsSummary {
  std::int64_t available_count;
  friend bool operator==(const RateLimitResetCreditsSummary&, const RateLimitResetCreditsSummary&) = default;
};

struct RateLimitStatusWithResetCredits {
  vaded_backend_openapi_models::RateLimitStatusPayload payload;
  std::optional<std::vector<AdditionalRateLimitWithNormalModel>> additional_rate_limits;
  std::optional<RateLimitResetCreditsSummary> rate_limit_reset_credits;
  std::optional<std::string> account_id;
  std::optional<std::string> user_id;
  std::optional<foundation::Json> rate_limit_upsell;
  friend bool operator==(const RateLimitStatusWithResetCredits&, const RateLimitStatusWithResetCredits&) = default;
};

// The whole reply body; the failure is the reader's message ("missing field `plan_type`" and the like).
std::expected<RateLimitStatusWithResetCredits, std::string> read_rate_limit_status(std::string_view body);

}  // namespace vaded_backend_client
