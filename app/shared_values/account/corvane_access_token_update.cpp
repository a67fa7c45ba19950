#include "app/shared_values/account/corvane_access_token_update.hpp"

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
  return foundation::caseName(kind_);
}

}  // namespace wayfern
