#include "app/account/account_client/corvane_remote_sign_out_failure.hpp"

#include <cstdlib>

namespace wayfern {

std::string_view CorvaneRemoteSignOutFailure::code() const {
  switch (kind_) {
    case Case::credentialResolution: return "credentialResolution";
    case Case::client: return "client";
  }
  std::abort();
}

}  // namespace wayfern
