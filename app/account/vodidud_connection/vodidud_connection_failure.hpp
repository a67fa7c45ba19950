#pragma once
// The failure of every VodiDUD connection operation, and the stable code the application shows and
// reports for it.
#include <cstdint>
#include <string>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct VodiDUDConnectionFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
                               helperFailed,  // the sign-in program's code
                               keychain,      // a keychain status
                               relay,         // a code of the relay synchronisation
                               settings,      // a code of the settings store
                               helperUnavailable, signatureInvalid, launchFailed, busy, cancelled, timedOut,
                               pipeFailed, protocolInvalid, browserOpenFailed, credentialUnavailable,
                               credentialInvalid, runtimeUnavailable, terminationUnknown);

  Case kind = Case::helperFailed;
  std::string code;                // helperFailed, relay, settings
  std::int32_t keychainStatus = 0;  // keychain

  static VodiDUDConnectionFailure of(Case kind) { return {kind, {}, 0}; }
  static VodiDUDConnectionFailure helperFailed(std::string code) { return {Case::helperFailed, std::move(code), 0}; }
  static VodiDUDConnectionFailure keychain(std::int32_t status) { return {Case::keychain, {}, status}; }
  static VodiDUDConnectionFailure relay(std::string code) { return {Case::relay, std::move(code), 0}; }
  static VodiDUDConnectionFailure settings(std::string code) { return {Case::settings, std::move(code), 0}; }

  // The stable code: "loginFailed", "keychainUnavailable", "outcomeUnknown"...
  std::string canonicalCode() const;
  // The case's name with its value in parentheses: "keychain(-25308)", "timedOut".
  std::string describe() const;
  friend bool operator==(const VodiDUDConnectionFailure&, const VodiDUDConnectionFailure&) = default;
};

}  // namespace wayfern
