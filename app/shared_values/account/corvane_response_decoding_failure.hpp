#pragma once
// Where and how an answer of the account service failed to decode. The field path is redacted: only
// the service's own wire keys and list indices appear, so no unexpected text of an answer reaches a
// report.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// The wire keys of the account service that a field path may name; any other name becomes "<field>".
inline constexpr std::array<std::string_view, 38> corvaneDecodingPathKeys{
    "code", "data", "msg", "id", "email", "phone", "avatar", "register_type", "nickname", "token", "expire_at",
    "refresh_token", "refresh_expire_at", "create_time", "interval", "next_billing_time", "plan_id", "pay_status",
    "payment_method", "plan_name", "is_ios", "subscription_status", "user_type", "user_type_detail", "show_new_plan",
    "basic_credit", "advanced_credit", "new_advanced_credit", "new_advanced_daily_fallback_credit", "elite_credit",
    "period", "reset_time", "count", "used", "remain", "extra_total", "extra_quota", "enabled",
};

struct CorvaneResponseDecodingFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, missingKey, typeMismatch, nullValue, dataCorrupted, unknown);

  // A field path keeps at most this many components.
  static constexpr std::size_t kMaximumPathComponents = 16;

  Kind kind = Kind::unknown;
  std::string fieldPath;  // rendered components joined by "."; empty when there are none

  // The failure that describes a decoding error of the JSON layer. The layer writes list indices
  // as decimal components and puts a missing key at the end of the path.
  static CorvaneResponseDecodingFailure fromError(const foundation::DecodingFailure& error);
  // Any error that is not a decoding error: `unknown` with the empty path.
  static CorvaneResponseDecodingFailure fromOtherError();

  friend bool operator==(const CorvaneResponseDecodingFailure&, const CorvaneResponseDecodingFailure&) = default;
};

// The case name ("missingKey").
std::string_view rawValue(CorvaneResponseDecodingFailure::Kind kind);
// Exact, case-sensitive match of a case name; any other text gives nothing.
std::optional<CorvaneResponseDecodingFailure::Kind> corvaneResponseDecodingFailureKindFromRawValue(
    std::string_view text);

}  // namespace wayfern
