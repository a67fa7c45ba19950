#include "app/account/vodidud_connection/macos_vodidud_credential_store.hpp"

#include <string_view>

#include "foundation/json/json_text.hpp"
#include "platform/keychain/vodidud_session_item.hpp"

namespace wayfern {
namespace {

using Failure = VodiDUDConnectionFailure;

// The credential of the record's "tokens": other members of the record are ignored, whatever they hold.
std::optional<VodiDUDCredential> credentialOfRecord(std::string_view text) {
  const auto record = foundation::readJson(text);
  if (!record || !record->ifObject()) return std::nullopt;
  const foundation::Json* tokens = record->find("tokens");
  if (tokens == nullptr || !tokens->ifObject()) return std::nullopt;
  const foundation::Json* accessToken = tokens->find("access_token");
  const foundation::Json* accountID = tokens->find("account_id");
  if (accessToken == nullptr || !accessToken->ifString()) return std::nullopt;
  if (accountID != nullptr && !accountID->isNull() && !accountID->ifString()) return std::nullopt;
  if (accessToken->ifString()->empty() || accountID == nullptr || !accountID->ifString() ||
      accountID->ifString()->empty()) {
    return std::nullopt;
  }
  return VodiDUDCredential{*accessToken->ifString(), *accountID->ifString()};
}

}  // namespace

std::expected<VodiDUDCredential, VodiDUDConnectionFailure> MacOSVodiDUDCredentialStore::loadCredential() const {
  const platform::KeychainRead read = keychain_->copyData(platform::vodidudSessionItem());
  if (read.status == platform::kKeychainItemNotFound) return std::unexpected(Failure::of(Failure::Case::credentialUnavailable));
  if (read.status != platform::kKeychainSuccess) return std::unexpected(Failure::keychain(read.status));
  // Checked before the value is parsed.
  if (read.data.size() > platform::kVodidudSessionMaximumBytes) {
    return std::unexpected(Failure::of(Failure::Case::credentialInvalid));
  }
  const std::string_view text(reinterpret_cast<const char*>(read.data.data()), read.data.size());
  auto credential = credentialOfRecord(text);
  if (!credential) return std::unexpected(Failure::of(Failure::Case::credentialInvalid));
  return std::move(*credential);
}

platform::KeychainStatus MacOSVodiDUDCredentialStore::deleteCredential() const {
  return keychain_->remove(platform::vodidudSessionItem());
}

}  // namespace wayfern
