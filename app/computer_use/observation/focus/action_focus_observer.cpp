#include "app/computer_use/observation/focus/action_focus_observer.hpp"

#include <optional>
#include <string>

#include <boost/asio/this_coro.hpp>

#include "app/windows/observation_model/accessibility_failure_code.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

namespace {

using Failure = ComputerActionFocusObservationFailure;
using Attribute = ComputerActionFocusAttribute;

Failure focusFailure(Failure::Case kind, std::int32_t processID, Attribute attribute = Attribute::focusedWindow,
                     std::string diagnosticCode = {}) {
  return Failure{kind, processID, attribute, std::move(diagnosticCode)};
}

// One of the two focus attributes: the element, none, or the failure.
std::expected<std::optional<platform::AccessibilityElement>, Failure> readFocusElement(
    platform::AccessibilityClient& client, const platform::AccessibilityElement& application, std::int32_t processID,
    std::string_view name, Attribute attribute) {
  const auto value = client.copyAttributeValue(application, name);
  if ((!value && value.error() == platform::AccessibilityError::apiDisabled) || !client.isProcessTrusted()) {
    return std::unexpected(focusFailure(Failure::Case::accessibilityPermissionDenied, processID));
  }
  if (!value) {
    if (value.error() == platform::AccessibilityError::noValue ||
        value.error() == platform::AccessibilityError::attributeUnsupported) {
      return std::nullopt;
    }
    return std::unexpected(focusFailure(Failure::Case::readFailed, processID, attribute, actionFocusDiagnosticCode(value.error())));
  }
  const auto* element = value->as<platform::AccessibilityElement>();
  if (element == nullptr) return std::unexpected(focusFailure(Failure::Case::valueInvalid, processID, attribute));
  return *element;
}

}  // namespace

std::string actionFocusDiagnosticCode(platform::AccessibilityError error) {
  return std::string(accessibilityErrorName(AccessibilityFailureCode::fromStatus(platform::accessibilityStatus(error))));
}

ComputerActionFocusResult MacOSComputerActionFocusObserver::read(platform::AccessibilityClient& client, std::int32_t processID) {
  if (!client.isProcessTrusted()) return std::unexpected(focusFailure(Failure::Case::accessibilityPermissionDenied, processID));
  const auto application = client.applicationElement(processID);
  if (const auto set = client.setMessagingTimeout(application, kMessagingTimeoutSeconds); !set) {
    return std::unexpected(focusFailure(Failure::Case::readFailed, processID, Attribute::focusedWindow,
                                        actionFocusDiagnosticCode(set.error())));
  }
  const auto window = readFocusElement(client, application, processID, "AXFocusedWindow", Attribute::focusedWindow);
  if (!window) return std::unexpected(window.error());
  const auto element = readFocusElement(client, application, processID, "AXFocusedUIElement", Attribute::focusedUIElement);
  if (!element) return std::unexpected(element.error());
  ComputerActionFocusSnapshot snapshot;
  if (*window) {
    const auto number = client.windowNumber(**window);
    if (!number) {
      return std::unexpected(focusFailure(Failure::Case::readFailed, processID, Attribute::windowIdentifier,
                                          actionFocusDiagnosticCode(number.error())));
    }
    snapshot.focusedWindow = WindowIdentity{*number, processID};
  }
  if (*element) snapshot.focusedElementIdentity = static_cast<std::uint64_t>(platform::hashValue(**element));
  return snapshot;
}

boost::asio::awaitable<ComputerActionFocusResult> MacOSComputerActionFocusObserver::snapshot(std::int32_t processID) {
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(cancellation)) co_return std::unexpected(focusFailure(Failure::Case::cancelled, processID));
  auto reading = parts_.blocking.run([&client = parts_.client, processID] { return read(client, processID); });
  auto result = co_await std::move(reading);
  if (foundation::isCancelled(cancellation)) co_return std::unexpected(focusFailure(Failure::Case::cancelled, processID));
  co_return result;
}

boost::asio::awaitable<ComputerActionFocusResult> MacOSComputerActionFocusObserver::systemSnapshot() {
  auto asking = parts_.blocking.run([&workspace = parts_.workspace] { return workspace.frontmostApplicationProcessID(); });
  const auto frontmost = co_await std::move(asking);
  if (!frontmost) co_return std::unexpected(focusFailure(Failure::Case::frontmostApplicationUnavailable, 0));
  co_return co_await snapshot(*frontmost);
}

}  // namespace wayfern
