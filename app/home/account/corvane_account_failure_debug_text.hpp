#pragma once
// The debug text of an account service failure that analytics carries as "failure_code": the qualified
// type and case name of each layer, with a case's values in parentheses rendered the same way, so a
// nested failure shows its whole case path, e.g.
// "Wayfern.CorvaneAccountServiceFailure.authentication(Wayfern.CorvaneAuthenticationFailure.callbackTimedOut)".
// Server messages and sign-in diagnostics are left out: they are evidence for the diagnosis, not codes.
#include <string>

#include "app/account/account_client/corvane_remote_sign_out_failure.hpp"
#include "app/shared_values/account/corvane_account_service_failure.hpp"

namespace wayfern {

std::string corvaneAccountFailureDebugText(const CorvaneAccountServiceFailure& failure);
// The same for the remote part of a sign-out, e.g.
// "Wayfern.CorvaneRemoteSignOutFailure.client(Wayfern.CorvaneClientFailure.transport(...))".
std::string corvaneAccountFailureDebugText(const CorvaneRemoteSignOutFailure& failure);

}  // namespace wayfern
