#include "app/shared_values/account/corvane_sign_out_failure.hpp"

namespace wayfern {

std::string_view CorvaneSignOutFailure::code() const { return "credentialDelete"; }

}  // namespace wayfern
