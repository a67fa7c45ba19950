#pragma once
// Why an operation of the VodiDUD settings page failed: the service's connection failure, the maker
// account check that Connect runs first, or anything else that escaped the operation.
#include <string>
#include <variant>

#include "app/account/vodidud_connection/vodidud_connection_failure.hpp"
#include "app/shared_values/account/corvane_account_service_failure.hpp"

namespace wayfern {

struct VodiDUDPageOperationFailure {
  // What escaped the operation, as its description says.
  struct Unexpected {
    std::string description;
    friend bool operator==(const Unexpected&, const Unexpected&) = default;
  };

  std::variant<VodiDUDConnectionFailure, CorvaneAccountServiceFailure, Unexpected> value;

  // The plain form, e.g. "helperFailed(loginTimedOut)".
  std::string description() const;
  // The qualified form with type and payload, e.g. "Wayfern.VodiDUDConnectionFailure.helperFailed(loginTimedOut)".
  std::string debugDescription() const;

  friend bool operator==(const VodiDUDPageOperationFailure&, const VodiDUDPageOperationFailure&) = default;
};

}  // namespace wayfern
