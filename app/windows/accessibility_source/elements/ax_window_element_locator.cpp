#include "app/windows/accessibility_source/elements/ax_window_element_locator.hpp"

#include <vector>

#include "app/windows/accessibility_source/elements/ax_failure_code_mapping.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

AXWindowElementLocator::AXWindowElementLocator(platform::AccessibilityClient& client)
    : client_(&client), preflight_(client) {}

std::expected<platform::AccessibilityElement, AccessibilityObservationFailure>
AXWindowElementLocator::locateWindowElement(WindowIdentity identity, std::optional<float> messagingTimeout) const {
  using Failure = AccessibilityObservationFailure;
  if (auto sandbox = preflight_.verifyNotSandboxed(); !sandbox) return std::unexpected(std::move(sandbox).error());
  if (!client_->isProcessTrusted()) return std::unexpected(Failure::permissionDenied{});

  const platform::AccessibilityElement application = client_->applicationElement(identity.processID);
  if (messagingTimeout) {
    if (auto set = client_->setMessagingTimeout(application, *messagingTimeout); !set) {
      return std::unexpected(Failure::attributeRead{identity, AccessibilityAttribute::windows, axFailureCode(set.error())});
    }
  }
  auto windows = client_->copyAttributeValue(application, "AXWindows");
  if (!windows) {
    return std::unexpected(Failure::attributeRead{identity, AccessibilityAttribute::windows, axFailureCode(windows.error())});
  }
  auto elements = windows->elementArray();
  if (!elements) return std::unexpected(Failure::attributeValueInvalid{identity, AccessibilityAttribute::windows});

  // The application element already fixes the process: only window numbers are compared.
  std::vector<platform::AccessibilityElement> matches;
  std::vector<AccessibilityFailureCode> readFailures;
  for (const auto& element : *elements) {
    auto windowID = client_->windowNumber(element);
    if (!windowID) {
      readFailures.push_back(axFailureCode(windowID.error()));
    } else if (*windowID == identity.windowID) {
      matches.push_back(element);
    }
  }
  if (matches.size() == 1) return matches.front();
  if (matches.size() > 1) return std::unexpected(Failure::multipleTargetElements{identity, static_cast<int>(matches.size())});
  if (!readFailures.empty()) return std::unexpected(Failure::windowEnumerationIncomplete{identity, std::move(readFailures)});
  return std::unexpected(Failure::targetElementMissing{identity});
}

}  // namespace wayfern
