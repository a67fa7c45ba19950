#include "app/account/vodidud_connection/vodidud_connection_failure.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace wayfern {
namespace {

// The sign-in program's codes that keep a meaning of their own; every other code is "helperFailed".
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kHelperCodes{{
    {"loginTimedOut", "loginTimedOut"},
    {"loginFailed", "loginFailed"},
    {"loginStartFailed", "loginFailed"},
    {"refreshFailed", "refreshFailed"},
    {"credentialReadFailed", "keychainUnavailable"},
    {"credentialDeleteFailed", "keychainUnavailable"},
    {"workspaceRouteUnsupported", "workspaceRouteUnsupported"},
}};

}  // namespace

std::string VodiDUDConnectionFailure::canonicalCode() const {
  switch (kind) {
    case Case::helperFailed:
      for (const auto& [programCode, stableCode] : kHelperCodes) {
        if (programCode == code) return std::string(stableCode);
      }
      return "helperFailed";
    case Case::keychain:
      return "keychainUnavailable";
    case Case::relay:
      return "relaySynchronizationFailed";
    case Case::settings:
      return "settingsUnavailable";
    case Case::timedOut:
    case Case::pipeFailed:
    case Case::protocolInvalid:
    case Case::terminationUnknown:
      return "outcomeUnknown";
    case Case::credentialInvalid:
      return "credentialUnavailable";
    default:
      return std::string(foundation::caseName(kind));
  }
}

std::string VodiDUDConnectionFailure::describe() const {
  std::string text(foundation::caseName(kind));
  if (kind == Case::keychain) return text + "(" + std::to_string(keychainStatus) + ")";
  if (kind == Case::helperFailed || kind == Case::relay || kind == Case::settings) return text + "(" + code + ")";
  return text;
}

}  // namespace wayfern
