#include "signin/backend/usage_payload.hpp"

#include <algorithm>
#include <array>

#include "foundation/json/json_repeated_members.hpp"
#include "foundation/json/json_text.hpp"
#include "signin/backend/typed_record_reader.hpp"

namespace vaded_backend_client {
namespace {

namespace models = vaded_backend_openapi_models;
using foundation::Json;

constexpr std::array<std::string_view, 4> kWindowKeys{"used_percent", "limit_window_seconds", "reset_after_seconds",
                                                      "reset_at"};
constexpr std::array<std::string_view, 4> kRateLimitKeys{"allowed", "limit_reached", "primary_window", "secondary_window"};
constexpr std::array<std::string_view, 5> kCreditKeys{"has_credits", "unlimited", "balance", "approx_local_messages",
                                                      "approx_cloud_messages"};
constexpr std::array<std::string_view, 8> kSpendLimitKeys{"source",       "limit",         "used",
                                                          "remaining",    "used_percent",  "remaining_percent",
                                                          "reset_after_seconds", "reset_at"};
constexpr std::array<std::string_view, 2> kSpendControlKeys{"reached", "individual_limit"};
constexpr std::array<std::string_view, 3> kAdditionalKeys{"limit_name", "metered_feature", "rate_limit"};
constexpr std::array<std::string_view, 1> kReachedKeys{"type"};
constexpr std::array<std::string_view, 1> kResetCreditsKeys{"available_count"};
constexpr std::array<std::string_view, 6> kPayloadKeys{"plan_type",     "rate_limit",          "credits",
                                                       "spend_control", "additional_rate_limits", "rate_limit_reached_type"};
constexpr std::array<std::string_view, 5> kReplyOwnKeys{"additional_rate_limits", "rate_limit_reset_credits", "account_id",
                                                        "user_id", "rate_limit_upsell"};
constexpr std::array<std::string_view, 1> kNormalModelKeys{"normal_model_slug"};
// Reply nesting deeper than this is refused.
constexpr std::size_t kUsageReplyDepthLimit = 128;

// Reads every field of a record in order, stopping at the first failure.
#define USAGE_FIELD(target, expression)           \
  {                                               \
    auto field_value = (expression);              \
    if (!field_value) return std::unexpected(field_value.error()); \
    target = std::move(*field_value);             \
  }

ReadResult<models::RateLimitWindowSnapshot> read_window(const Json& value) {
  auto fields = RecordFields::open(value, "RateLimitWindowSnapshot", kWindowKeys);
  if (!fields) return std::unexpected(fields.error());
  models::RateLimitWindowSnapshot window{};
  USAGE_FIELD(window.used_percent, fields->read("used_percent", read_i32));
  USAGE_FIELD(window.limit_window_seconds, fields->read("limit_window_seconds", read_i32));
  USAGE_FIELD(window.reset_after_seconds, fields->read("reset_after_seconds", read_i32));
  USAGE_FIELD(window.reset_at, fields->read("reset_at", read_i32));
  return window;
}

ReadResult<models::RateLimitStatusDetails> read_rate_limit(const Json& value) {
  auto fields = RecordFields::open(value, "RateLimitStatusDetails", kRateLimitKeys);
  if (!fields) return std::unexpected(fields.error());
  models::RateLimitStatusDetails details{};
  USAGE_FIELD(details.allowed, fields->read("allowed", read_boolean));
  USAGE_FIELD(details.limit_reached, fields->read("limit_reached", read_boolean));
  USAGE_FIELD(details.primary_window, fields->nullable("primary_window", read_window));
  USAGE_FIELD(details.secondary_window, fields->nullable("secondary_window", read_window));
  return details;
}

ReadResult<models::CreditStatusDetails> read_credits(const Json& value) {
  auto fields = RecordFields::open(value, "CreditStatusDetails", kCreditKeys);
  if (!fields) return std::unexpected(fields.error());
  models::CreditStatusDetails credits{};
  USAGE_FIELD(credits.has_credits, fields->read("has_credits", read_boolean));
  USAGE_FIELD(credits.unlimited, fields->read("unlimited", read_boolean));
  USAGE_FIELD(credits.balance, fields->nullable("balance", read_text));
  USAGE_FIELD(credits.approx_local_messages, fields->nullable("approx_local_messages", read_sequence));
  USAGE_FIELD(credits.approx_cloud_messages, fields->nullable("approx_cloud_messages", read_sequence));
  return credits;
}

ReadResult<models::SpendControlLimitDetails> read_spend_limit(const Json& value) {
  auto fields = RecordFields::open(value, "SpendControlLimitDetails", kSpendLimitKeys);
  if (!fields) return std::unexpected(fields.error());
  models::SpendControlLimitDetails limit{};
  USAGE_FIELD(limit.source, fields->nullable("source", read_text));
  USAGE_FIELD(limit.limit, fields->read("limit", read_text));
  USAGE_FIELD(limit.used, fields->read("used", read_text));
  USAGE_FIELD(limit.remaining, fields->read("remaining", read_text));
  USAGE_FIELD(limit.used_percent, fields->read("used_percent", read_i32));
  USAGE_FIELD(limit.remaining_percent, fields->read("remaining_percent", read_i32));
  USAGE_FIELD(limit.reset_after_seconds, fields->read("reset_after_seconds", read_i32));
  USAGE_FIELD(limit.reset_at, fields->read("reset_at", read_i32));
  return limit;
}

ReadResult<models::SpendControlStatusDetails> read_spend_control(const Json& value) {
  auto fields = RecordFields::open(value, "SpendControlStatusDetails", kSpendControlKeys);
  if (!fields) return std::unexpected(fields.error());
  models::SpendControlStatusDetails control{};
  USAGE_FIELD(control.reached, fields->read("reached", read_boolean));
  USAGE_FIELD(control.individual_limit, fields->nullable("individual_limit", read_spend_limit));
  return control;
}

ReadResult<models::AdditionalRateLimitDetails> read_additional_details(const RecordFields& fields) {
  models::AdditionalRateLimitDetails details{};
  USAGE_FIELD(details.limit_name, fields.read("limit_name", read_text));
  USAGE_FIELD(details.metered_feature, fields.read("metered_feature", read_text));
  USAGE_FIELD(details.rate_limit, fields.nullable("rate_limit", read_rate_limit));
  return details;
}

ReadResult<AdditionalRateLimitWithNormalModel> read_additional_with_model(const Json& value) {
  if (value.ifObject() == nullptr) {
    return std::unexpected(invalid_type_failure(value, "struct AdditionalRateLimitWithNormalModel"));
  }
  auto fields = RecordFields::open(value, "AdditionalRateLimitDetails", kAdditionalKeys);
  if (!fields) return std::unexpected(fields.error());
  AdditionalRateLimitWithNormalModel entry{};
  USAGE_FIELD(entry.details, read_additional_details(*fields));
  USAGE_FIELD(entry.normal_model_slug, fields->optional("normal_model_slug", read_text));
  return entry;
}

ReadResult<models::RateLimitReachedType> read_reached_type(const Json& value) {
  auto fields = RecordFields::open(value, "RateLimitReachedType", kReachedKeys);
  if (!fields) return std::unexpected(fields.error());
  models::RateLimitReachedType reached{};
  USAGE_FIELD(reached.type, fields->read("type", [](const Json& kind) {
    return read_enumeration(kind, models::RateLimitReachedKind::unknown);
  }));
  return reached;
}

ReadResult<RateLimitResetCreditsSummary> read_reset_credits(const Json& value) {
  auto fields = RecordFields::open(value, "RateLimitResetCreditsSummary", kResetCreditsKeys);
  if (!fields) return std::unexpected(fields.error());
  RateLimitResetCreditsSummary summary{};
  USAGE_FIELD(summary.available_count, fields->read("available_count", read_i64));
  return summary;
}

ReadResult<Json> read_any(const Json& value) { return value; }

// Which record an object of the reply is read as, found from the member names leading to it.
enum class ReplyRecord { none, reply, rate_limit, window, credits, spend_control, spend_limit, reached, reset_credits,
                         additional_list, additional };

ReplyRecord record_of_member(ReplyRecord parent, const std::optional<std::string>& step) {
  if (!step) return parent == ReplyRecord::additional_list ? ReplyRecord::additional : ReplyRecord::none;
  const std::string_view key = *step;
  switch (parent) {
    case ReplyRecord::reply:
      if (key == "rate_limit") return ReplyRecord::rate_limit;
      if (key == "credits") return ReplyRecord::credits;
      if (key == "spend_control") return ReplyRecord::spend_control;
      if (key == "rate_limit_reached_type") return ReplyRecord::reached;
      if (key == "rate_limit_reset_credits") return ReplyRecord::reset_credits;
      if (key == "additional_rate_limits") return ReplyRecord::additional_list;
      return ReplyRecord::none;
    case ReplyRecord::additional:
      return key == "rate_limit" ? ReplyRecord::rate_limit : ReplyRecord::none;
    case ReplyRecord::rate_limit:
      return key == "primary_window" || key == "secondary_window" ? ReplyRecord::window : ReplyRecord::none;
    case ReplyRecord::spend_control:
      return key == "individual_limit" ? ReplyRecord::spend_limit : ReplyRecord::none;
    default:
      return ReplyRecord::none;
  }
}

bool is_key_of(ReplyRecord record, std::string_view name) {
  auto among = [name](const auto& keys) { return std::ranges::find(keys, name) != keys.end(); };
  switch (record) {
    case ReplyRecord::reply: return among(kReplyOwnKeys) || among(kPayloadKeys);
    case ReplyRecord::rate_limit: return among(kRateLimitKeys);
    case ReplyRecord::window: return among(kWindowKeys);
    case ReplyRecord::credits: return among(kCreditKeys);
    case ReplyRecord::spend_control: return among(kSpendControlKeys);
    case ReplyRecord::spend_limit: return among(kSpendLimitKeys);
    case ReplyRecord::reached: return among(kReachedKeys);
    case ReplyRecord::reset_credits: return among(kResetCreditsKeys);
    case ReplyRecord::additional: return among(kAdditionalKeys) || among(kNormalModelKeys);
    case ReplyRecord::none:
    case ReplyRecord::additional_list: return false;
  }
  return false;
}

// The first key of a record that the reply gives twice in one object; repeats of skipped keys pass.
std::optional<std::string> repeated_record_key(std::string_view body) {
  for (foundation::RepeatedJsonMember& repeat : foundation::repeatedMembers(body)) {
    ReplyRecord record = ReplyRecord::reply;
    for (const auto& step : repeat.path) record = record_of_member(record, step);
    if (is_key_of(record, repeat.name)) return std::move(repeat.name);
  }
  return std::nullopt;
}

}  // namespace

std::expected<RateLimitStatusWithResetCredits, std::string> read_rate_limit_status(std::string_view body) {
  const auto parsed = foundation::readJson(
      body, {.maximumDepth = kUsageReplyDepthLimit, .duplicateMembers = foundation::DuplicateMemberPolicy::keepLast});
  if (!parsed) {
    switch (parsed.error()) {
      case foundation::JsonReadError::depthExceeded:
        return std::unexpected(std::string("recursion limit exceeded"));
      default:
        return std::unexpected(body.find_first_not_of(" \t\r\n") == std::string_view::npos
                                   ? std::string("EOF while parsing a value")
                                   : std::string(foundation::describe(parsed.error())));
    }
  }
  if (parsed->ifObject() == nullptr) {
    return std::unexpected(invalid_type_failure(*parsed, "struct RateLimitStatusWithResetCredits"));
  }
  if (auto repeated = repeated_record_key(body)) return std::unexpected("duplicate field `" + *repeated + "`");
  auto fields = RecordFields::open(*parsed, "RateLimitStatusWithResetCredits", kPayloadKeys);
  if (!fields) return std::unexpected(fields.error());
  RateLimitStatusWithResetCredits reply{};
  USAGE_FIELD(reply.additional_rate_limits, fields->optional("additional_rate_limits", [](const Json& list) {
    return read_list(list, read_additional_with_model);
  }));
  USAGE_FIELD(reply.rate_limit_reset_credits, fields->optional("rate_limit_reset_credits", read_reset_credits));
  USAGE_FIELD(reply.account_id, fields->optional("account_id", read_text));
  USAGE_FIELD(reply.user_id, fields->optional("user_id", read_text));
  USAGE_FIELD(reply.rate_limit_upsell, fields->optional("rate_limit_upsell", read_any));
  // The payload's keys stand beside the reply's own; "additional_rate_limits" belongs to the reply.
  models::RateLimitStatusPayload& payload = reply.payload;
  USAGE_FIELD(payload.plan_type, fields->read("plan_type", [](const Json& plan) {
    return read_enumeration(plan, models::PlanType::unknown);
  }));
  USAGE_FIELD(payload.rate_limit, fields->nullable("rate_limit", read_rate_limit));
  USAGE_FIELD(payload.credits, fields->nullable("credits", read_credits));
  USAGE_FIELD(payload.spend_control, fields->nullable("spend_control", read_spend_control));
  USAGE_FIELD(payload.rate_limit_reached_type, fields->nullable("rate_limit_reached_type", read_reached_type));
  return reply;
}

#undef USAGE_FIELD

}  // namespace vaded_backend_client
