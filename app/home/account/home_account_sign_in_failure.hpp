#pragma once
// The failure of the last sign-in started from an account control, kept for the sign-in failure sheet.
#include "app/shared_values/account/corvane_account_service_failure.hpp"

namespace wayfern {

struct HomeAccountSignInFailure {
  // The one case: a failure of the maker's account service.
  CorvaneAccountServiceFailure corvane;

  friend bool operator==(const HomeAccountSignInFailure&, const HomeAccountSignInFailure&) = default;
};

}  // namespace wayfern
