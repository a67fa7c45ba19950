#pragma once
// Why a browser connection setup asked for by a conversation page failed, with the stable code the
// page shows. Every code of the setup's own cases begins with "browserSetup".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ConversationBrowserStoreOpenFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    automationReadFailed,     // carries `code`
    storeOpenOutcomeUnknown,  // carries `code`
    chromeApplicationUnavailable,
    sourceWindowUnavailable,
    sourceWindowOwnerMismatch,
    sourceWindowIneligible,
    sourceChromeIdentityInvalid,
    accessibilityUnavailable,
    targetActivationFailed,
    targetWindowMappingFailed,
    automationPermissionDenied,
    automationResponseInvalid,
    storeOpenRejected
  );

  Case kind = Case::storeOpenRejected;
  // The error number of the failed automation call; not part of the code.
  std::optional<std::int32_t> errorNumber;

  std::string code() const;
  friend bool operator==(const ConversationBrowserStoreOpenFailure&, const ConversationBrowserStoreOpenFailure&) =
      default;
};

struct ConversationBrowserConnectionSetupFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    integration,  // carries `integrationCode`
    storeOpen,    // carries `storeOpenFailure`
    targetContextMismatch,
    storeArtifactUnavailable,
    deadlineExceeded,
    cancelled,
    requestNoLongerActive,
    operationAlreadyInProgress,
    automaticConnectionUnavailable
  );

  Case kind = Case::cancelled;
  // The integration handle's own failure code (a manifest conflict's evidence text included), as the
  // handle reports it.
  std::optional<std::string> integrationCode;
  std::optional<ConversationBrowserStoreOpenFailure> storeOpenFailure;

  // A case without payload.
  static ConversationBrowserConnectionSetupFailure of(Case kind) { return {kind, std::nullopt, std::nullopt}; }
  std::string code() const;
  friend bool operator==(const ConversationBrowserConnectionSetupFailure&,
                         const ConversationBrowserConnectionSetupFailure&) = default;
};

namespace browser_setup_code_detail {
// "browserSetup" followed by the case name with its first letter in upper case.
inline std::string prefixed(std::string_view caseName) {
  std::string code = "browserSetup";
  code += caseName;
  code[12] = static_cast<char>(code[12] - 'a' + 'A');
  return code;
}
}  // namespace browser_setup_code_detail

inline std::string ConversationBrowserStoreOpenFailure::code() const {
  if (kind == Case::chromeApplicationUnavailable) return "browserSetupChromeUnavailable";
  return browser_setup_code_detail::prefixed(foundation::caseName(kind));
}

inline std::string ConversationBrowserConnectionSetupFailure::code() const {
  if (kind == Case::integration) return integrationCode.value_or("browserSetupIntegration");
  if (kind == Case::storeOpen && storeOpenFailure) return storeOpenFailure->code();
  return browser_setup_code_detail::prefixed(foundation::caseName(kind));
}

}  // namespace wayfern
