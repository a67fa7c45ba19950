#include "app/shared_values/account/corvane_credential_invalidation.hpp"

#include "platform/business_errors/corvane_business_error_category.hpp"

namespace wayfern {
namespace {

using Reason = CorvaneCredentialInvalidationReason;

constexpr std::pair<std::int64_t, Reason> kReasonsByCode[] = {
    {1001, Reason::invalidToken}, {1002, Reason::tokenExpired}, {1003, Reason::signInRequired},
    {1011, Reason::loginExpired}, {1012, Reason::kickedOut},    {1013, Reason::deviceLimitReached},
    {1018, Reason::loggedOut},
};

}  // namespace

std::string_view rawValue(CorvaneCredentialInvalidationReason reason) {
  return foundation::caseName(reason);
}

std::optional<CorvaneCredentialInvalidationReason> corvaneCredentialInvalidationReasonFromRawValue(
    std::string_view text) {
  return foundation::caseFromName<Reason>(text);
}

std::optional<CorvaneCredentialInvalidationReason> corvaneCredentialInvalidationReasonFromBusinessCode(
    std::int64_t businessCode) {
  // The known-code table decides first, so a code can only invalidate while the table files it
  // under credentialInvalid.
  if (corvaneBusinessErrorCategoryFromBusinessCode(businessCode) != CorvaneBusinessErrorCategory::credentialInvalid) {
    return std::nullopt;
  }
  for (const auto& [code, reason] : kReasonsByCode) {
    if (code == businessCode) return reason;
  }
  return std::nullopt;
}

std::optional<CorvaneCredentialInvalidation> CorvaneCredentialInvalidation::fromEvidence(
    const CorvaneAPIErrorEvidence& evidence) {
  const auto reason = corvaneCredentialInvalidationReasonFromBusinessCode(evidence.code);
  if (!reason) return std::nullopt;
  return CorvaneCredentialInvalidation{*reason, evidence};
}

}  // namespace wayfern
