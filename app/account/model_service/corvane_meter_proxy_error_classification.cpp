// The classification rules of the metering proxy's answers, in their fixed order.
#include <array>
#include <initializer_list>
#include <string_view>

#include "app/account/account_client/corvane_known_business_error.hpp"
#include "app/account/model_service/corvane_meter_proxy_error_meaning.hpp"

namespace wayfern {
namespace {

using Plain = CorvaneMeterProxyErrorMeaning::Plain;

// A rule that names a message: the statuses it applies to, the messages and the meaning.
struct MessageRule {
  std::initializer_list<std::int64_t> statuses;
  std::initializer_list<std::string_view> messages;
  Plain meaning;
};

bool ruleMatches(const MessageRule& rule, std::int64_t status, std::string_view message) {
  for (const auto ruleStatus : rule.statuses) {
    if (ruleStatus != status) continue;
    for (const auto ruleMessage : rule.messages) {
      if (ruleMessage == message) return true;
    }
  }
  return false;
}

// Rules 1 to 6: authentication answers, which outrank a business code.
const MessageRule kAuthenticationRules[] = {
    {{401}, {"api key authentication failed"}, Plain::apiKeyOrServicePolicyRejected},
    {{401}, {"service authentication failed"}, Plain::serviceAuthenticationRejected},
    {{401}, {"missing authenticated user context"}, Plain::authenticatedUserContextMissing},
    {{500}, {"api key authentication failed"}, Plain::apiKeyAuthenticationUnavailable},
    {{500}, {"service authentication failed"}, Plain::serviceAuthenticationUnavailable},
    {{400}, {"missing authenticated service context"}, Plain::authenticatedServiceContextMissing},
};

// Rules 9 and 11 to 30 (rules 8 and 10 also look at the response code and type).
const MessageRule kMessageRules[] = {
    {{503}, {"quota check failed"}, Plain::quotaCheckUnavailable},
    {{502}, {"load model catalog failed"}, Plain::modelCatalogLoadFailed},
    {{400}, {"read request body"}, Plain::requestBodyUnreadable},
    {{400}, {"invalid request body"}, Plain::invalidRequestBody},
    {{400}, {"missing model", "query is required", "urls is required"}, Plain::requiredInputMissing},
    {{400}, {"model not found"}, Plain::modelUnavailable},
    {{400}, {"model api type mismatch"}, Plain::modelAPITypeMismatch},
    {{400}, {"model disabled"}, Plain::modelDisabled},
    {{502}, {"provider not configured"}, Plain::providerNotConfigured},
    {{502}, {"resolve model route failed"}, Plain::modelRouteResolutionFailed},
    {{502, 200}, {"upstream request failed"}, Plain::upstreamRequestFailed},
    {{404}, {"unsupported image route"}, Plain::imageRouteUnsupported},
    {{400}, {"invalid multipart request"}, Plain::imageMultipartInvalid},
    {{400}, {"unsupported image parameter"}, Plain::imageParameterUnsupported},
    {{400}, {"invalid image parameter"}, Plain::imageParameterInvalid},
    {{502, 200}, {"normalize image response failed"}, Plain::imageResponseNormalizationFailed},
    {{502}, {"image request failed"}, Plain::imageRequestFailed},
    {{400},
     {"time_range must be one of Day, Week, Month, Year", "urls must be http or https URLs"},
     Plain::searchInputInvalid},
    {{502}, {"search provider not configured"}, Plain::searchProviderNotConfigured},
    {{502}, {"search provider pricing not configured"}, Plain::searchPricingNotConfigured},
    {{502}, {"search upstream request failed", "extract upstream request failed"}, Plain::searchUpstreamFailed},
};

Plain meaningOfStatus(std::int64_t status) {
  switch (status) {
    case 400:
    case 409:
    case 413:
    case 422:
      return Plain::invalidRequest;
    case 401:
      return Plain::authenticationRejectedOriginUnknown;
    case 402:
      return Plain::paymentRequiredOriginUnknown;
    case 403:
      return Plain::accessDeniedOriginUnknown;
    case 404:
      return Plain::modelUnavailable;
    case 429:
      return Plain::rateLimited;
    default:
      return status >= 500 && status <= 599 ? Plain::serviceFailure : Plain::unknown;
  }
}

bool equals(const std::optional<std::string>& value, std::string_view text) { return value && *value == text; }

}  // namespace

CorvaneMeterProxyErrorMeaning CorvaneMeterProxyErrorMeaning::classify(std::int64_t statusCode,
                                                                      const std::optional<std::string>& responseCode,
                                                                      std::optional<std::int64_t> businessCode,
                                                                      const std::optional<std::string>& message,
                                                                      const std::optional<std::string>& type) {
  if (message) {
    for (const auto& rule : kAuthenticationRules) {
      if (ruleMatches(rule, statusCode, *message)) return rule.meaning;
    }
  }
  if (businessCode) {
    if (auto known = corvaneKnownBusinessError(*businessCode)) return corvaneBusiness(known->category);
  }
  if ((statusCode == 200 || statusCode == 402) && equals(responseCode, "403") && equals(message, "NO_QUOTA_REMAINING") &&
      equals(type, "server_error")) {
    return Plain::quotaExhausted;
  }
  if (message) {
    if (statusCode == 403 && equals(responseCode, "forbidden") && *message == "Access denied") {
      return Plain::edgeAccessDenied;
    }
    for (const auto& rule : kMessageRules) {
      if (ruleMatches(rule, statusCode, *message)) return rule.meaning;
    }
  }
  return meaningOfStatus(statusCode);
}

}  // namespace wayfern
