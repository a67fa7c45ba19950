#include "stand_ins/vodidud_backend/usage_script.hpp"

#include "foundation/json/json_text.hpp"

namespace stand_ins {

std::string_view standard_usage_reply() {
  return R"({"plan_type":"plus","rate_limit":{"allowed":true,"limit_reached":false,)"
         R"("primary_window":{"used_percent":42,"limit_window_seconds":18000,"reset_after_seconds":600,"reset_at":1767225600},)"
         R"("secondary_window":{"used_percent":7,"limit_window_seconds":604800,"reset_after_seconds":86400,"reset_at":1767830400}},)"
         R"("credits":{"has_credits":true,"unlimited":false,"balance":"12.50"},"account_id":"account-1"})";
}

UsageScript UsageScript::standard() {
  return {{{std::nullopt,
            StandInResponse{.status = 200, .headers = {{"Content-Type", "application/json"}},
                            .body = std::string(standard_usage_reply())}}}};
}

std::expected<UsageScript, std::string> UsageScript::from_json(std::string_view text) {
  const auto parsed = foundation::readJson(text);
  if (!parsed || parsed->ifObject() == nullptr) return std::unexpected(std::string("the script is not a JSON object"));
  const foundation::Json* answers = parsed->find("answers");
  if (answers == nullptr || answers->ifArray() == nullptr || answers->ifArray()->empty()) {
    return std::unexpected(std::string("the script needs a non-empty \"answers\" list"));
  }
  UsageScript script;
  for (const foundation::Json& entry : *answers->ifArray()) {
    if (entry.ifObject() == nullptr) return std::unexpected(std::string("every answer must be an object"));
    ScriptedAnswer answer;
    if (const auto* path = entry.findString("path")) answer.path = *path;
    if (const auto* status = entry.find("status"); status != nullptr && status->ifInteger() != nullptr) {
      answer.response.status = static_cast<int>(*status->ifInteger());
    }
    if (const auto* body = entry.findString("body")) answer.response.body = *body;
    if (const auto* headers = entry.find("headers"); headers != nullptr && headers->ifObject() != nullptr) {
      for (const auto& [name, value] : *headers->ifObject()) {
        if (const auto* header_value = value.ifString()) answer.response.headers.emplace_back(name, *header_value);
      }
    }
    if (const auto* delay = entry.find("delay_ms"); delay != nullptr && delay->ifInteger() != nullptr) {
      answer.response.delay = std::chrono::milliseconds(*delay->ifInteger());
    }
    if (const auto* drop = entry.find("drop"); drop != nullptr && drop->ifBool() != nullptr) {
      answer.response.dropConnection = *drop->ifBool();
    }
    if (const auto* stall = entry.find("stall"); stall != nullptr && stall->ifBool() != nullptr) {
      answer.response.stall = *stall->ifBool();
    }
    script.answers.push_back(std::move(answer));
  }
  return script;
}

}  // namespace stand_ins
