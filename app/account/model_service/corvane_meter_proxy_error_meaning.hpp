#pragma once
// What an error of the model-service proxy means: a business error of a known category, or one of
// the proxy's own plain meanings. `code()` is the stable text the error renderers hand to the model.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/business_errors/corvane_business_error_category.hpp"

namespace wayfern {

class CorvaneMeterProxyErrorMeaning {
 public:
  // The meanings without payload, in declaration order after `corvaneBusiness`.
  enum class Plain {
    apiKeyOrServicePolicyRejected,
    apiKeyAuthenticationUnavailable,
    serviceAuthenticationRejected,
    serviceAuthenticationUnavailable,
    authenticatedUserContextMissing,
    authenticatedServiceContextMissing,
    quotaExhausted,
    quotaCheckUnavailable,
    edgeAccessDenied,
    modelCatalogLoadFailed,
    requestBodyUnreadable,
    invalidRequestBody,
    requiredInputMissing,
    modelAPITypeMismatch,
    modelDisabled,
    providerNotConfigured,
    modelRouteResolutionFailed,
    upstreamRequestFailed,
    imageRouteUnsupported,
    imageMultipartInvalid,
    imageParameterUnsupported,
    imageParameterInvalid,
    imageResponseNormalizationFailed,
    imageRequestFailed,
    searchInputInvalid,
    searchProviderNotConfigured,
    searchPricingNotConfigured,
    searchUpstreamFailed,
    authenticationRejectedOriginUnknown,
    paymentRequiredOriginUnknown,
    accessDeniedOriginUnknown,
    rateLimited,
    invalidRequest,
    modelUnavailable,
    serviceFailure,
    unknown,
  };

  static CorvaneMeterProxyErrorMeaning corvaneBusiness(CorvaneBusinessErrorCategory category) {
    return CorvaneMeterProxyErrorMeaning(category);
  }
  // Implicit, so a plain meaning reads as itself: `meaning == Plain::quotaExhausted`.
  CorvaneMeterProxyErrorMeaning(Plain meaning) : value_(meaning) {}

  // What a response means, by the first matching rule: the proxy's authentication answers, then a
  // known business code, then the proxy's own messages, then the status alone. Texts compare exactly.
  static CorvaneMeterProxyErrorMeaning classify(std::int64_t statusCode, const std::optional<std::string>& responseCode,
                                                std::optional<std::int64_t> businessCode,
                                                const std::optional<std::string>& message,
                                                const std::optional<std::string>& type);

  // The carried category for `corvaneBusiness`, nothing for a plain meaning.
  std::optional<CorvaneBusinessErrorCategory> businessCategory() const;

  // "corvaneBusiness." followed by the category's code, or the plain meaning's case name.
  std::string code() const;

  friend bool operator==(const CorvaneMeterProxyErrorMeaning&, const CorvaneMeterProxyErrorMeaning&) = default;

 private:
  explicit CorvaneMeterProxyErrorMeaning(CorvaneBusinessErrorCategory category) : value_(category) {}
  std::variant<CorvaneBusinessErrorCategory, Plain> value_;
};

}  // namespace wayfern
