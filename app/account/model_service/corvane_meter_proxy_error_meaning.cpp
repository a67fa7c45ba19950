#include "app/account/model_service/corvane_meter_proxy_error_meaning.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace wayfern {
namespace {

// Indexed by `Plain`; each code is the case name.
constexpr std::array<std::string_view, 36> kPlainCodes{
    "apiKeyOrServicePolicyRejected",
    "apiKeyAuthenticationUnavailable",
    "serviceAuthenticationRejected",
    "serviceAuthenticationUnavailable",
    "authenticatedUserContextMissing",
    "authenticatedServiceContextMissing",
    "quotaExhausted",
    "quotaCheckUnavailable",
    "edgeAccessDenied",
    "modelCatalogLoadFailed",
    "requestBodyUnreadable",
    "invalidRequestBody",
    "requiredInputMissing",
    "modelAPITypeMismatch",
    "modelDisabled",
    "providerNotConfigured",
    "modelRouteResolutionFailed",
    "upstreamRequestFailed",
    "imageRouteUnsupported",
    "imageMultipartInvalid",
    "imageParameterUnsupported",
    "imageParameterInvalid",
    "imageResponseNormalizationFailed",
    "imageRequestFailed",
    "searchInputInvalid",
    "searchProviderNotConfigured",
    "searchPricingNotConfigured",
    "searchUpstreamFailed",
    "authenticationRejectedOriginUnknown",
    "paymentRequiredOriginUnknown",
    "accessDeniedOriginUnknown",
    "rateLimited",
    "invalidRequest",
    "modelUnavailable",
    "serviceFailure",
    "unknown",
};
static_assert(static_cast<std::size_t>(CorvaneMeterProxyErrorMeaning::Plain::unknown) + 1 == kPlainCodes.size());

constexpr std::string_view kBusinessPrefix = "corvaneBusiness.";

}  // namespace

std::optional<CorvaneBusinessErrorCategory> CorvaneMeterProxyErrorMeaning::businessCategory() const {
  if (const auto* category = std::get_if<CorvaneBusinessErrorCategory>(&value_)) return *category;
  return std::nullopt;
}

std::string CorvaneMeterProxyErrorMeaning::code() const {
  if (const auto* category = std::get_if<CorvaneBusinessErrorCategory>(&value_)) {
    std::string text(kBusinessPrefix);
    text += rawValue(*category);
    return text;
  }
  return std::string(kPlainCodes[static_cast<std::size_t>(std::get<Plain>(value_))]);
}

}  // namespace wayfern
