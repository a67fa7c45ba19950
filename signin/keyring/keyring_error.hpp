#pragma once
// The errors of the keyring access library: entries named by service and user, resolved through a
// process-wide default credential builder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text/case_name.hpp"

namespace keyring {

struct KeyringError {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, PlatformFailure, NoStorageAccess, NoEntry, BadEncoding, TooLong, Invalid,
                               Ambiguous)

  Kind kind;
  // PlatformFailure, NoStorageAccess: the inner error's text. TooLong, Invalid: the attribute's name.
  // Ambiguous: the debug listing of the matching credentials.
  std::string detail;
  // Invalid: the reason.
  std::string reason;
  // TooLong: the limit; Ambiguous: the count.
  std::size_t number = 0;
  // BadEncoding: the bytes that are not UTF-8.
  std::vector<std::uint8_t> bytes;

  static KeyringError platform_failure(std::string inner) { return {Kind::PlatformFailure, std::move(inner), {}, 0, {}}; }
  static KeyringError no_entry() { return {Kind::NoEntry, {}, {}, 0, {}}; }

  // "Platform secure storage failure: ...", "No matching entry found in secure storage" and so on.
  std::string text() const;
  friend bool operator==(const KeyringError&, const KeyringError&) = default;
};

}  // namespace keyring
