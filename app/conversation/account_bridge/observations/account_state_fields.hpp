#pragma once
// The account members of the page's "productState": the account service's state in the small, fixed
// vocabulary the page shows (whether the user is signed in, whether the account can be used, the plan
// and what it allows, whether credits are left) and, after a failure, a stable failure code. Pure: the
// caller reads the state on the account service and projects it here.
#include <optional>
#include <string>

#include "app/account/account_services/corvane_account_state.hpp"
#include "app/shared_values/account/corvane_account_composition_failure.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// "accountAuthentication", "accountAccess" and the members that the state carries.
foundation::JsonObject accountStateFields(const CorvaneAccountState& state);
// The members of an account service that was not composed: both words "unavailable" and the
// composition failure's code.
foundation::JsonObject unavailableAccountFields(const CorvaneAccountCompositionFailure& failure);

// "available" when a displayed credit of the plan has something left, "exhausted" when none has,
// "unknown" when the plan shows no credit.
std::string accountCreditAccess(const CorvaneAccountSnapshot& snapshot);
// "corvaneAccount.business.<code>.<category>" for a known business rejection, else the plain code.
std::string accountServiceFailureCode(const CorvaneAccountServiceFailure& failure);
std::string authenticationFailureCode(const CorvaneAuthenticationFailure& failure);

}  // namespace wayfern
