#include "app/account/account_client/corvane_sign_out_failure.hpp"

namespace wayfern {

std::string_view CorvaneSignOutFailure::code() const { return "credentialDelete"; }

}  // namespace wayfern
