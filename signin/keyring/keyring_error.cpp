#include "signin/keyring/keyring_error.hpp"

#include <fmt/format.h>

namespace keyring {

std::string KeyringError::text() const {
  switch (kind) {
    case Kind::PlatformFailure: return "Platform secure storage failure: " + detail;
    case Kind::NoStorageAccess: return "Couldn't access platform secure storage: " + detail;
    case Kind::NoEntry: return "No matching entry found in secure storage";
    case Kind::BadEncoding: return "Data is not UTF-8 encoded";
    case Kind::TooLong: return fmt::format("Attribute '{}' is longer than platform limit of {} chars", detail, number);
    case Kind::Invalid: return fmt::format("Attribute {} is invalid: {}", detail, reason);
    case Kind::Ambiguous: return fmt::format("Entry is matched by {} credentials: {}", number, detail);
  }
  return {};
}

}  // namespace keyring
