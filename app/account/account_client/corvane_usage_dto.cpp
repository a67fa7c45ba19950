#include "app/account/account_client/corvane_usage_dto.hpp"

#include "app/account/account_client/corvane_envelope.hpp"

namespace wayfern {
namespace {

foundation::Decoded<std::int64_t> creditNumber(const foundation::JsonObjectReader& reader, std::string_view key) {
  FOUNDATION_TRY(number, reader.optional<CorvaneWireInteger>(key));
  return number ? number->value : 0;
}

std::optional<CorvaneCredit> creditOf(const std::optional<CorvaneCreditDTO>& record) {
  if (!record) return std::nullopt;
  return record->credit;
}

}  // namespace

foundation::Decoded<CorvaneCreditDTO> fromJSON(const foundation::Json& json, foundation::JsonTag<CorvaneCreditDTO>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(period, reader.optional<std::string>("period"));
  FOUNDATION_TRY(resetTime, creditNumber(reader, "reset_time"));
  FOUNDATION_TRY(count, creditNumber(reader, "count"));
  FOUNDATION_TRY(used, creditNumber(reader, "used"));
  FOUNDATION_TRY(remaining, creditNumber(reader, "remain"));
  FOUNDATION_TRY(extraTotal, creditNumber(reader, "extra_total"));
  FOUNDATION_TRY(extraRemaining, creditNumber(reader, "extra_quota"));
  FOUNDATION_TRY(enabled, reader.optional<bool>("enabled"));
  if (period && period->empty()) period.reset();
  return CorvaneCreditDTO{CorvaneCredit{std::move(period), resetTime, count, used, remaining, extraTotal, extraRemaining},
                          enabled};
}

foundation::Decoded<CorvaneUsageDTO> fromJSON(const foundation::Json& json, foundation::JsonTag<CorvaneUsageDTO>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(userType, reader.optional<std::string>("user_type"));
  FOUNDATION_TRY(userTypeDetail, reader.optional<std::string>("user_type_detail"));
  FOUNDATION_TRY(showNewPlan, reader.required<bool>("show_new_plan"));
  FOUNDATION_TRY(basic, reader.optional<CorvaneCreditDTO>("basic_credit"));
  FOUNDATION_TRY(advanced, reader.optional<CorvaneCreditDTO>("advanced_credit"));
  FOUNDATION_TRY(newAdvanced, reader.optional<CorvaneCreditDTO>("new_advanced_credit"));
  FOUNDATION_TRY(fallback, reader.optional<CorvaneCreditDTO>("new_advanced_daily_fallback_credit"));
  FOUNDATION_TRY(elite, reader.optional<CorvaneCreditDTO>("elite_credit"));
  return CorvaneUsageDTO{std::move(userType), std::move(userTypeDetail), showNewPlan,      std::move(basic),
                         std::move(advanced), std::move(newAdvanced),    std::move(fallback), std::move(elite)};
}

CorvaneUsage CorvaneUsageDTO::usage() const {
  std::optional<CorvaneFallbackCredit> fallback;
  if (newAdvancedDailyFallbackCredit) {
    fallback = CorvaneFallbackCredit{newAdvancedDailyFallbackCredit->enabled.value_or(false),
                                     newAdvancedDailyFallbackCredit->credit};
  }
  return CorvaneUsage{userType,          userTypeDetail, showNewPlan,         creditOf(basicCredit),
                      creditOf(advancedCredit), creditOf(newAdvancedCredit), std::move(fallback),
                      creditOf(eliteCredit)};
}

}  // namespace wayfern
