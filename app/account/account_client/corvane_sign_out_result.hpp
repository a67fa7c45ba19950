#pragma once
// The outcome of a sign-out that removed the credential locally; `remoteFailure` says why the service
// was not told as well, when it was not.
#include <optional>

#include "app/account/account_client/corvane_remote_sign_out_failure.hpp"

namespace wayfern {

struct CorvaneSignOutResult {
  std::optional<CorvaneRemoteSignOutFailure> remoteFailure;
  friend bool operator==(const CorvaneSignOutResult&, const CorvaneSignOutResult&) = default;
};

}  // namespace wayfern
