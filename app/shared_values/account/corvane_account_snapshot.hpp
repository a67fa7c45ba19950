#pragma once
// What is known of the signed-in account: profile and membership while usage is not yet known, or
// all three.
#include <expected>

#include "app/shared_values/account/corvane_membership.hpp"
#include "app/shared_values/account/corvane_usage.hpp"
#include "app/shared_values/account/corvane_user_profile.hpp"

namespace wayfern {

struct CorvaneAccountMembershipSnapshot {
  CorvaneUserProfile user;
  CorvaneMembership membership;
  friend bool operator==(const CorvaneAccountMembershipSnapshot&, const CorvaneAccountMembershipSnapshot&) = default;
};

struct CorvaneAccountSnapshot {
  CorvaneUserProfile user;
  CorvaneMembership membership;
  CorvaneUsage usage;

  // The user, then the membership, then the usage; the first failure decides.
  std::expected<void, CorvaneAccountValidationFailure> validated() const;

  friend bool operator==(const CorvaneAccountSnapshot&, const CorvaneAccountSnapshot&) = default;
};

}  // namespace wayfern
