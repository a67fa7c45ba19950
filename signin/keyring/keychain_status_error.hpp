#pragma once
// A keychain status as a keyring error: "not found" is NoEntry, every other status a platform failure
// whose text is "keychain_status_" and the status in signed decimal.
#include "platform/keychain/keychain_status.hpp"
#include "signin/keyring/keyring_error.hpp"

namespace keyring {

KeyringError status_error(platform::KeychainStatus status);

}  // namespace keyring
