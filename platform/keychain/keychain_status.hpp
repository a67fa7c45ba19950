#pragma once
// Keychain statuses: signed 32-bit numbers, 0 for success. The programs that share a keychain item agree
// on these values, so they keep the numbers every reader of the item already uses.
#include <cstdint>

namespace platform {

using KeychainStatus = std::int32_t;

inline constexpr KeychainStatus kKeychainSuccess = 0;
inline constexpr KeychainStatus kKeychainItemNotFound = -25300;
inline constexpr KeychainStatus kKeychainDuplicateItem = -25299;
inline constexpr KeychainStatus kKeychainDataTooLarge = -25302;
inline constexpr KeychainStatus kKeychainDecode = -26275;
inline constexpr KeychainStatus kKeychainParameter = -50;
// The item or its collection is locked and unlocking it would need the user: reads never prompt.
inline constexpr KeychainStatus kKeychainInteractionNotAllowed = -25308;
// No secret service answers (no session bus, no keyring daemon).
inline constexpr KeychainStatus kKeychainNotAvailable = -25291;

}  // namespace platform
