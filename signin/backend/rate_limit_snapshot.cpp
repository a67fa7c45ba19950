#include "signin/backend/rate_limit_snapshot.hpp"

namespace vaded_backend_client {
namespace {

namespace models = vaded_backend_openapi_models;

// Absent and null alike give nothing.
template <typename T>
std::optional<T> present_value(models::Nullable<T> field) {
  if (!field || !*field) return std::nullopt;
  return std::move(**field);
}

std::optional<RateLimitWindow> window_of(const models::Nullable<models::RateLimitWindowSnapshot>& field) {
  const auto window = present_value(field);
  if (!window) return std::nullopt;
  std::optional<std::int64_t> minutes;
  if (window->limit_window_seconds >= 1) {
    minutes = static_cast<std::int64_t>((static_cast<std::uint64_t>(window->limit_window_seconds) + 59) / 60);
  }
  return RateLimitWindow{static_cast<double>(window->used_percent), minutes, std::int64_t{window->reset_at}};
}

}  // namespace

std::string account_plan_type_of(models::PlanType plan) {
  using models::PlanType;
  switch (plan) {
    case PlanType::education:
      return "edu";
    case PlanType::guest:
    case PlanType::free_workspace:
    case PlanType::quorum:
    case PlanType::k12:
    case PlanType::unknown:
      return "unknown";
    default:
      return std::string(foundation::caseName(plan));
  }
}

RateLimitSnapshot make_rate_limit_snapshot(std::string limit_id, std::optional<std::string> limit_name,
                                           std::optional<models::RateLimitStatusDetails> rate_limit,
                                           std::optional<models::CreditStatusDetails> credits,
                                           std::optional<models::SpendControlStatusDetails> spend_control,
                                           std::optional<std::string> plan_type,
                                           std::optional<RateLimitReachedType> reached_type) {
  RateLimitSnapshot snapshot;
  snapshot.limit_id = std::move(limit_id);
  snapshot.limit_name = std::move(limit_name);
  if (rate_limit) {
    snapshot.primary = window_of(rate_limit->primary_window);
    snapshot.secondary = window_of(rate_limit->secondary_window);
  }
  if (credits) {
    snapshot.credits = CreditsSnapshot{credits->has_credits, credits->unlimited, present_value(credits->balance)};
  }
  if (spend_control) {
    snapshot.spend_control_reached = spend_control->reached;
    if (const auto limit = present_value(spend_control->individual_limit)) {
      snapshot.individual_limit =
          SpendControlLimitSnapshot{limit->limit, limit->used, limit->remaining_percent, std::int64_t{limit->reset_at}};
    }
  }
  snapshot.plan_type = std::move(plan_type);
  snapshot.rate_limit_reached_type = reached_type;
  return snapshot;
}

std::vector<RateLimitSnapshot> rate_limit_snapshots_from_payload(models::RateLimitStatusPayload payload) {
  std::optional<RateLimitReachedType> reached;
  if (const auto type = present_value(payload.rate_limit_reached_type);
      type && type->type != models::RateLimitReachedKind::unknown) {
    reached = type->type;
  }
  return {make_rate_limit_snapshot("vaded", std::nullopt, present_value(std::move(payload.rate_limit)),
                                   present_value(std::move(payload.credits)),
                                   present_value(std::move(payload.spend_control)),
                                   account_plan_type_of(payload.plan_type), reached)};
}

std::vector<RateLimitSnapshot> rate_limit_snapshots_from_reply(RateLimitStatusWithResetCredits reply) {
  std::vector<RateLimitSnapshot> snapshots = rate_limit_snapshots_from_payload(std::move(reply.payload));
  const std::optional<std::string> plan = snapshots.empty() ? std::nullopt : snapshots.front().plan_type;
  for (AdditionalRateLimitWithNormalModel& entry : reply.additional_rate_limits.value_or(std::vector<AdditionalRateLimitWithNormalModel>{})) {
    RateLimitSnapshot snapshot =
        make_rate_limit_snapshot(std::move(entry.details.metered_feature), std::move(entry.details.limit_name),
                                 present_value(std::move(entry.details.rate_limit)), std::nullopt, std::nullopt, plan,
                                 std::nullopt);
    snapshot.normal_model_slug = std::move(entry.normal_model_slug);
    snapshots.push_back(std::move(snapshot));
  }
  return snapshots;
}

}  // namespace vaded_backend_client
