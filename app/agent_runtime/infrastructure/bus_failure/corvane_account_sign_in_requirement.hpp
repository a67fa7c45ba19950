#pragma once
// Whether an account-service failure means the user must sign in again, as opposed to the account
// being unavailable for now. The bus's diagnostic code tells the page which of the two to show.
#include "app/shared_values/account/corvane_account_service_failure.hpp"

namespace wayfern {

// True for: an access token the service no longer accepts; an access token without a credential, or
// whose credential needed a refresh that was impossible or refused for an invalidated credential; an
// account request refused for an invalidated credential; no credential at all.
bool requiresCorvaneSignIn(const CorvaneAccountServiceFailure& failure);

}  // namespace wayfern
