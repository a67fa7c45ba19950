#include "app/account/account_services/corvane_authenticated_account.hpp"

namespace wayfern {

// The payload's alternatives are in the order of the cases.
CorvaneAuthenticatedAccount::Case CorvaneAuthenticatedAccount::kind() const {
  return static_cast<Case>(payload_.index());
}

}  // namespace wayfern
