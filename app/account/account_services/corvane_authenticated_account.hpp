#pragma once
// How much of the signed-in account is known: its profile; profile and membership; profile,
// membership and usage; or only that a credential exists.
#include <variant>

#include "app/shared_values/account/corvane_account_snapshot.hpp"

namespace wayfern {

class CorvaneAuthenticatedAccount {
 public:
  enum class Case { identified, membershipResolved, complete, credentialEstablished };

  static CorvaneAuthenticatedAccount identified(CorvaneUserProfile profile) { return {std::move(profile)}; }
  static CorvaneAuthenticatedAccount membershipResolved(CorvaneAccountMembershipSnapshot snapshot) {
    return {std::move(snapshot)};
  }
  static CorvaneAuthenticatedAccount complete(CorvaneAccountSnapshot snapshot) { return {std::move(snapshot)}; }
  static CorvaneAuthenticatedAccount credentialEstablished() { return {std::monostate{}}; }

  Case kind() const;
  const CorvaneUserProfile* identifiedProfile() const { return std::get_if<CorvaneUserProfile>(&payload_); }
  const CorvaneAccountMembershipSnapshot* membershipSnapshot() const {
    return std::get_if<CorvaneAccountMembershipSnapshot>(&payload_);
  }
  const CorvaneAccountSnapshot* accountSnapshot() const { return std::get_if<CorvaneAccountSnapshot>(&payload_); }
  // The profile of every case that knows one; nothing while only a credential exists.
  const CorvaneUserProfile* userProfile() const {
    if (const auto* membership = membershipSnapshot()) return &membership->user;
    if (const auto* snapshot = accountSnapshot()) return &snapshot->user;
    return identifiedProfile();
  }

  friend bool operator==(const CorvaneAuthenticatedAccount&, const CorvaneAuthenticatedAccount&) = default;

 private:
  using Payload =
      std::variant<CorvaneUserProfile, CorvaneAccountMembershipSnapshot, CorvaneAccountSnapshot, std::monostate>;
  CorvaneAuthenticatedAccount(Payload payload) : payload_(std::move(payload)) {}
  Payload payload_;
};

}  // namespace wayfern
