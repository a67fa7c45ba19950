#include "app/browser_integration/owned_runtime/lifecycle/macos_owned_browser_process_lifecycle_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(MacOSOwnedBrowserProcessLifecycleFailure,
                                MACOS_OWNED_BROWSER_PROCESS_LIFECYCLE_FAILURE_CASES);

std::string MacOSOwnedBrowserProcessLifecycleFailure::plainText() const {
  foundation::FailureText text(code());
  if (const auto* operation = std::get_if<LifecycleSocketOperation>(&payload_)) {
    text.text("operation", operation->operation).integer("code", operation->code);
  }
  if (const auto* status = std::get_if<std::int32_t>(&payload_)) text.integer("status", *status);
  return text.plain();
}

}  // namespace wayfern
