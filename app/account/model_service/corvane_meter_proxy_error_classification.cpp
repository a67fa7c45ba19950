// The classification rules of the metering proxy's answers, in their fixed order.
#include <array>
#include <initializer_list>
#include <string_view>

#include "platform/business_errors/corvane_known_business_error.hpp"
#include "app/account/model_service/corvane_meter_proxy_error_meaning.hpp"

namespace wayfern {
namespace {

using ClassifiedMeaning = CorvaneMeterProxyErrorMeaning::Plain;

// A rule that names a message: the statuses it applies to, the messages and the meaning.
struct MessageRule {
  std::initializer_list<std::int64_t> statuses;
  std::initializer_list<std::string_view> messages;
  ClassifiedMeaning meaning;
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
    {{401}, {"api key authentication failed"}, ClassifiedMeaning::apiKeyOrServicePolicyRejected},
    {{401}, {"service authentication failed"}, ClassifiedMeaning::serviceAuthenticationRejected},
    {{401}, {"missing authenticated user context"}, ClassifiedMeaning::authenticatedUserContextMissing},
    {{500}, {"api key authentication failed"}, ClassifiedMeaning::apiKeyAuthenticationUnavailable},
    {{500}, {"service authentication failed"}, ClassifiedMeaning::serviceAuthenticationUnavailable},
    {{400}, {"missing authenticated service context"}, ClassifiedMeaning::authenticatedServiceContextMissing},
};

// Rules 9 and 11 to 30 (rules 8 and 10 also look at the response code and type).
const MessageRule kMessageRules[] = {
    {{503}, {"quota check failed"}, ClassifiedMeaning::quotaCheckUnavailable},
    {{502}, {"load model catalog failed"}, ClassifiedMeaning::modelCatalogLoadFailed},
    {{400}, {"read request body"}, ClassifiedMeaning::requestBodyUnreadable},
    {{400}, {"invalid request body"}, ClassifiedMeaning::invalidRequestBody},
    {{400}, {"missing model", "query is required", "urls is required"}, ClassifiedMeaning::requiredInputMissing},
    {{400}, {"model not found"}, ClassifiedMeaning::modelUnavailable},
    {{400}, {"model api type mismatch"}, ClassifiedMeaning::modelAPITypeMismatch},
    {{400}, {"model disabled"}, ClassifiedMeaning::modelDisabled},
    {{502}, {"provider not configured"}, ClassifiedMeaning::providerNotConfigured},
    {{502}, {"resolve model route failed"}, ClassifiedMeaning::modelRouteResolutionFailed},
    {{502, 200}, {"upstream request failed"}, ClassifiedMeaning::upstreamRequestFailed},
    {{404}, {"unsupported image route"}, ClassifiedMeaning::imageRouteUnsupported},
    {{400}, {"invalid multipart request"}, ClassifiedMeaning::imageMultipartInvalid},
    {{400}, {"unsupported image parameter"}, ClassifiedMeaning::imageParameterUnsupported},
    {{400}, {"invalid image parameter"}, ClassifiedMeaning::imageParameterInvalid},
    {{502, 200}, {"normalize image response failed"}, ClassifiedMeaning::imageResponseNormalizationFailed},
    {{502}, {"image request failed"}, ClassifiedMeaning::imageRequestFailed},
    {{400},
     {"time_range must be one of Day, Week, Month, Year", "urls must be http or https URLs"},
     ClassifiedMeaning::searchInputInvalid},
    {{502}, {"search provider not configured"}, ClassifiedMeaning::searchProviderNotConfigured},
    {{502}, {"search provider pricing not configured"}, ClassifiedMeaning::searchPricingNotConfigured},
    {{502}, {"search upstream request failed", "extract upstream request failed"}, ClassifiedMeaning::searchUpstreamFailed},
};

ClassifiedMeaning meaningOfStatus(std::int64_t status) {
  switch (status) {
    case 400:
    case 409:
    case 413:
    case 422:
      return ClassifiedMeaning::invalidRequest;
    case 401:
      return ClassifiedMeaning::authenticationRejectedOriginUnknown;
    case 402:
      return ClassifiedMeaning::paymentRequiredOriginUnknown;
    case 403:
      return ClassifiedMeaning::accessDeniedOriginUnknown;
    case 404:
      return ClassifiedMeaning::modelUnavailable;
    case 429:
      return ClassifiedMeaning::rateLimited;
    default:
      return status >= 500 && status <= 599 ? ClassifiedMeaning::serviceFailure : ClassifiedMeaning::unknown;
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
    return ClassifiedMeaning::quotaExhausted;
  }
  if (message) {
    if (statusCode == 403 && equals(responseCode, "forbidden") && *message == "Access denied") {
      return ClassifiedMeaning::edgeAccessDenied;
    }
    for (const auto& rule : kMessageRules) {
      if (ruleMatches(rule, statusCode, *message)) return rule.meaning;
    }
  }
  return meaningOfStatus(statusCode);
}

}  // namespace wayfern
