#include "libs/signin_status/status_record.hpp"

#include "foundation/json/json_text.hpp"

namespace corvane_talvo_vodidud_login {
namespace {

foundation::Json optionalText(const std::optional<std::string>& text) {
  return text ? foundation::Json(*text) : foundation::Json(nullptr);
}

}  // namespace

foundation::Json toJSON(const StatusRecord& record) {
  using foundation::Json;
  using foundation::JsonObject;
  if (const auto* authorizing = std::get_if<Authorizing>(&record)) {
    return JsonObject{{"authorizationURL", authorizing->authorization_url}, {"state", "authorizing"}};
  }
  if (const auto* connected = std::get_if<Connected>(&record)) {
    JsonObject object{{"accountID", connected->account_id},
                      {"email", optionalText(connected->email)},
                      {"expiresAt", connected->expires_at ? Json(*connected->expires_at) : Json(nullptr)},
                      {"plan", optionalText(connected->plan)},
                      {"state", "connected"}};
    if (connected->rate_limits) object.emplace("rateLimits", *connected->rate_limits);
    return object;
  }
  if (std::holds_alternative<NotConnected>(record)) return JsonObject{{"state", "notConnected"}};
  return JsonObject{{"code", std::string(foundation::caseName(std::get<Failed>(record).code))}, {"state", "failed"}};
}

std::string status_line(const StatusRecord& record) {
  // Non-finite numbers never reach the record: the rate limits write them as null.
  return foundation::writeJson(toJSON(record)).value_or("{}") + "\n";
}

}  // namespace corvane_talvo_vodidud_login
