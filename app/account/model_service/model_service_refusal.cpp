#include "app/account/model_service/model_service_refusal.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace wayfern {
namespace {

std::optional<std::int64_t> decimalCode(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool isRefusalDespiteSuccess(const CorvaneMeterProxyErrorMeaning& meaning) {
  using Plain = CorvaneMeterProxyErrorMeaning::Plain;
  return meaning.businessCategory().has_value() || meaning == Plain::quotaExhausted ||
         meaning == Plain::upstreamRequestFailed || meaning == Plain::imageResponseNormalizationFailed;
}

std::optional<CorvaneCredentialInvalidation> credentialInvalidationReason(const CorvaneMeterProxyErrorEvidence& evidence) {
  if (evidence.meaning.businessCategory() != CorvaneBusinessErrorCategory::credentialInvalid) return std::nullopt;
  if (!evidence.responseCode) return std::nullopt;
  const auto code = decimalCode(*evidence.responseCode);
  if (!code) return std::nullopt;
  const auto& message = evidence.message ? evidence.message : evidence.rawMessage;
  if (!message) return std::nullopt;
  return CorvaneCredentialInvalidation::fromEvidence(CorvaneAPIErrorEvidence{*code, *message});
}

}  // namespace wayfern
