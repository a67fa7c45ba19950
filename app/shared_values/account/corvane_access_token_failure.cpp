#include "app/shared_values/account/corvane_access_token_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneAccessTokenFailure, CORVANE_ACCESS_TOKEN_FAILURE_CASES);

std::string_view CorvaneAccessTokenFailure::code() const {
  return foundation::caseName(kind_);
}

}  // namespace wayfern
