#pragma once
// The usage part of the status record: the account's rate limits from the VodiDUD backend, asked with
// the stored credential and bounded by 15 s.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"
#include "libs/signin_status/status_record.hpp"
#include "signin/backend/rate_limit_snapshot.hpp"

namespace foundation {
class Clock;
}
namespace vaded_login::auth {
class VadedAuth;
}

namespace corvane_talvo_vodidud_login {

inline constexpr std::chrono::seconds kUsageWait{15};

// The rate-limit objects of the record, in the list's order.
std::expected<foundation::JsonArray, FailureCode> rate_limits_json(const std::vector<vaded_backend_client::RateLimitSnapshot>& limits);

// The snapshots, or nothing when the request failed or took longer than 15 s (which is no failure).
boost::asio::awaitable<std::optional<std::vector<vaded_backend_client::RateLimitSnapshot>>> fetch_rate_limits(
    const vaded_login::auth::VadedAuth& credential, std::string backend_base_url, foundation::Clock& clock);

}  // namespace corvane_talvo_vodidud_login
