#include "app/account/account_client/corvane_remote_sign_out_failure.hpp"

namespace wayfern {

std::string_view CorvaneRemoteSignOutFailure::code() const {
  return foundation::caseName(kind_);
}

}  // namespace wayfern
