#pragma once
// The account service's failure as error reporting sees it. Routine outcomes are not reported: an
// operation already in progress, every failed account request, a credential refresh that failed
// (also behind an access token), a sign-in whose callback was cancelled. The failure has no text
// form with its payload yet, so its description is its case name. Header only, so that error
// reporting does not link the account service; whoever holds such a failure links it already.
#include <variant>

#include "app/shared_values/account/corvane_account_service_failure.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

inline bool isRoutineAccountServiceFailure(const CorvaneAccountServiceFailure& failure) {
  using Case = CorvaneAccountServiceFailure::Case;
  const auto isRefreshFailure = [](const CorvaneCredentialFailure& credential) {
    return credential.kind() == CorvaneCredentialFailure::Case::refreshFailed;
  };
  switch (failure.kind()) {
    case Case::operationInProgress:
    case Case::client: return true;
    case Case::credential: return isRefreshFailure(std::get<CorvaneCredentialFailure>(failure.payload()));
    case Case::accessToken: {
      const auto& accessToken = std::get<CorvaneAccessTokenFailure>(failure.payload());
      return accessToken.kind() == CorvaneAccessTokenFailure::Case::credential &&
             isRefreshFailure(std::get<CorvaneCredentialFailure>(accessToken.payload()));
    }
    case Case::authentication:
      return std::get<CorvaneAuthenticationFailure>(failure.payload()).kind() ==
             CorvaneAuthenticationFailure::Case::callbackCancelled;
    case Case::signOut:
    case Case::accountInvalid:
    case Case::accountDetailsUnavailable: return false;
  }
  return false;
}

inline ReportableError reportableError(const CorvaneAccountServiceFailure& failure) {
  const std::string plain(failure.code());
  ReportableError error =
      reportableErrorFromTextForms(plain, foundation::qualifiedText("CorvaneAccountServiceFailure", plain),
                                   static_cast<std::int64_t>(failure.kind()));
  error.isExpectedOutcome = isRoutineAccountServiceFailure(failure);
  return error;
}

}  // namespace wayfern
