#include "app/account/account_services/account_service/credential_ending.hpp"

namespace wayfern {

std::optional<CorvaneCredentialEnding> credentialEnding(const CorvaneAccessTokenFailure& failure) {
  if (const auto* invalidation = std::get_if<CorvaneCredentialInvalidation>(&failure.payload())) {
    return CorvaneCredentialEnding{invalidation->reason};
  }
  const auto& credential = std::get<CorvaneCredentialFailure>(failure.payload());
  switch (credential.kind()) {
    case CorvaneCredentialFailure::Case::unavailable:
    case CorvaneCredentialFailure::Case::refreshRequiredButUnavailable: return CorvaneCredentialEnding{};
    case CorvaneCredentialFailure::Case::refreshFailed: {
      const auto evidence = std::get<CorvaneClientFailure>(credential.payload()).evidence();
      if (!evidence) return std::nullopt;
      const auto reason = corvaneCredentialInvalidationReasonFromBusinessCode(evidence->code);
      if (!reason) return std::nullopt;
      return CorvaneCredentialEnding{reason};
    }
    default: return std::nullopt;
  }
}

}  // namespace wayfern
