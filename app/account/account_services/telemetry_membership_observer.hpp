#pragma once
// The identity under which analytics events and crash reports are filed follows the account: the
// analytics and crash-report user identifiers, the user properties "membership_plan" and
// "membership_category", and the event "membership_observed" when the observed membership changes.
#include "app/account/account_services/corvane_account_state.hpp"

namespace wayfern {

// Called with every change of the account state. Main thread only: the last observed membership it
// keeps for the life of the process is touched nowhere else.
void logTelemetryMembershipObserved(const CorvaneAccountState& state);

}  // namespace wayfern
