#pragma once
// Why a sign-out failed: the stored credential could not be removed, so the user is still signed in.
// The case name is the stable code.
#include <string_view>
#include <utility>

#include "app/shared_values/account/corvane_credential_failure.hpp"

namespace wayfern {

class CorvaneSignOutFailure {
 public:
  enum class Case { credentialDelete };

  static CorvaneSignOutFailure credentialDelete(CorvaneCredentialFailure failure) {
    return CorvaneSignOutFailure{std::move(failure)};
  }

  Case kind() const { return Case::credentialDelete; }
  const CorvaneCredentialFailure& credentialFailure() const { return failure_; }

  // "credentialDelete".
  std::string_view code() const;

  friend bool operator==(const CorvaneSignOutFailure&, const CorvaneSignOutFailure&) = default;

 private:
  explicit CorvaneSignOutFailure(CorvaneCredentialFailure failure) : failure_(std::move(failure)) {}
  CorvaneCredentialFailure failure_;
};

}  // namespace wayfern
