#include "app/account/account_client/corvane_access_token_update.hpp"

#include <cstdlib>

namespace wayfern {

CorvaneAccessTokenUpdate CorvaneAccessTokenUpdate::established(CorvaneAccessToken token) {
  return {Case::established, std::move(token)};
}
CorvaneAccessTokenUpdate CorvaneAccessTokenUpdate::cleared(CorvaneCredentialEpoch epoch,
                                                           std::optional<CorvaneCredentialInvalidationReason> reason) {
  return {Case::cleared, Cleared{epoch, reason}};
}

CorvaneCredentialEpoch CorvaneAccessTokenUpdate::epoch() const {
  if (const auto* token = std::get_if<CorvaneAccessToken>(&payload_)) return token->epoch;
  return std::get<Cleared>(payload_).epoch;
}

std::string_view CorvaneAccessTokenUpdate::code() const {
  switch (kind_) {
    case Case::established: return "established";
    case Case::cleared: return "cleared";
  }
  std::abort();
}

}  // namespace wayfern
