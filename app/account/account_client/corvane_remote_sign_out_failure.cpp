#include "app/account/account_client/corvane_remote_sign_out_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneRemoteSignOutFailure, CORVANE_REMOTE_SIGN_OUT_FAILURE_CASES);

}  // namespace wayfern
