#pragma once
// The account's usage limits as the program reports them, made from the backend's usage payload.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "signin/backend/usage_payload.hpp"

namespace vaded_backend_client {

struct RateLimitWindow {
  double used_percent;
  std::optional<std::int64_t> window_minutes;
  std::optional<std::int64_t> resets_at;
  friend bool operator==(const RateLimitWindow&, const RateLimitWindow&) = default;
};

struct CreditsSnapshot {
  bool has_credits;
  bool unlimited;
  std::optional<std::string> balance;
  friend bool operator==(const CreditsSnapshot&, const CreditsSnapshot&) = default;
};

struct SpendControlLimitSnapshot {
  std::string limit;
  std::string used;
  std::int32_t remaining_percent;
  std::int64_t resets_at;
  friend bool operator==(const SpendControlLimitSnapshot&, const SpendControlLimitSnapshot&) = default;
};

// The snapshot's reached type: the payload's kinds without `unknown`.
using RateLimitReachedType = vaded_backend_openapi_models::RateLimitReachedKind;

struct RateLimitSnapshot {
  std::optional<std::string> limit_id;
  std::optional<std::string> limit_name;
  std::optional<std::string> normal_model_slug;
  std::optional<RateLimitWindow> primary;
  std::optional<RateLimitWindow> secondary;
  std::optional<CreditsSnapshot> credits;
  std::optional<SpendControlLimitSnapshot> individual_limit;
  std::optional<bool> spend_control_reached;
  // The account plan type's name: one of the 16 account plans, or "unknown" for any other plan.
  std::optional<std::string> plan_type;
  std::optional<RateLimitReachedType> rate_limit_reached_type;
  friend bool operator==(const RateLimitSnapshot&, const RateLimitSnapshot&) = default;
};

// The account plan a payload plan maps to ("education" is "edu"; guest, free_workspace, quorum, k12 and
// unknown are "unknown").
std::string account_plan_type_of(vaded_backend_openapi_models::PlanType plan);

RateLimitSnapshot make_rate_limit_snapshot(
    std::string limit_id, std::optional<std::string> limit_name,
    std::optional<vaded_backend_openapi_models::RateLimitStatusDetails> rate_limit,
    std::optional<vaded_backend_openapi_models::CreditStatusDetails> credits,
    std::optional<vaded_backend_openapi_models::SpendControlStatusDetails> spend_control,
    std::optional<std::string> plan_type, std::optional<RateLimitReachedType> reached_type);

// The main snapshot ("vaded") of a payload.
std::vector<RateLimitSnapshot> rate_limit_snapshots_from_payload(vaded_backend_openapi_models::RateLimitStatusPayload payload);

// The main snapshot, then one per additional limit of the reply (with the main snapshot's plan and the
// entry's model slug).
std::vector<RateLimitSnapshot> rate_limit_snapshots_from_reply(RateLimitStatusWithResetCredits reply);

}  // namespace vaded_backend_client
