#pragma once
// Why the owned browser's Stop hook could not be made trusted. The case name is the stable code; the
// caller drops the failure without reporting it.
#include <string>
#include <variant>

#include "app/agent_runtime/client/vaded_client_failure.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// A request of the trust that failed in the client, with the client's failure unchanged.
struct HookTrustRequestFailure {
  std::string method;
  VadedClientFailure failure;
  friend bool operator==(const HookTrustRequestFailure&, const HookTrustRequestFailure&) = default;
};

#define MACOS_OWNED_BROWSER_HOOK_TRUST_FAILURE_CASES                                                                  \
  ((requestFailed, HookTrustRequestFailure))((invalidConfiguration))((invalidHookResponse))((hookNotUnique))(         \
      (hookNotEnabled))((hookIdentityInvalid))((hookTrustStateUnsupported))((userLayerInvalid))((keyEncodingFailed))( \
      (writeResponseInvalid))((verificationFailed))

class MacOSOwnedBrowserHookTrustFailure {
 public:
  using Payload = std::variant<std::monostate, HookTrustRequestFailure>;
  FOUNDATION_FAILURE_CASES(MacOSOwnedBrowserHookTrustFailure, MACOS_OWNED_BROWSER_HOOK_TRUST_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME

  // "hookNotUnique", "requestFailed(method: \"hooks/list\", failure: Wayfern.VadedClientFailure.notConnected)".
  std::string plainText() const;
};

}  // namespace wayfern
