#include "app/browser_integration/owned_runtime/stop_hook/macos_owned_browser_hook_trust_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(MacOSOwnedBrowserHookTrustFailure, MACOS_OWNED_BROWSER_HOOK_TRUST_FAILURE_CASES);

std::string MacOSOwnedBrowserHookTrustFailure::plainText() const {
  foundation::FailureText text(code());
  if (const auto* request = std::get_if<HookTrustRequestFailure>(&payload_)) {
    text.text("method", request->method).raw("failure", request->failure.qualifiedText());
  }
  return text.plain();
}

}  // namespace wayfern
