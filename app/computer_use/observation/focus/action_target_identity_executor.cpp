#include "app/computer_use/observation/focus/action_target_identity_executor.hpp"

#include <array>
#include <string_view>
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "app/computer_use/observation/focus/action_focus_observer.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

namespace {

using IdentityFailure = ComputerActionFocusObservationFailure;
using IdentityAttribute = ComputerActionFocusAttribute;

constexpr std::string_view kProcessUnavailable = "processUnavailable";
constexpr std::string_view kProcessIdentityChanged = "processIdentityChanged";

struct Candidate {
  std::string_view name;
  IdentityAttribute attribute;
};
constexpr std::array<Candidate, 3> kWindowAttributes{{{"AXFocusedWindow", IdentityAttribute::focusedWindow},
                                                      {"AXFocusedUIElement", IdentityAttribute::focusedUIElement},
                                                      {"AXMainWindow", IdentityAttribute::mainWindow}}};

IdentityFailure failure(IdentityFailure::Case kind, std::int32_t processID, IdentityAttribute attribute = IdentityAttribute::focusedWindow,
                std::string_view diagnosticCode = {}) {
  return IdentityFailure{kind, processID, attribute, std::string(diagnosticCode)};
}

bool isAbsence(platform::AccessibilityError error) {
  return error == platform::AccessibilityError::noValue || error == platform::AccessibilityError::attributeUnsupported;
}

}  // namespace

ComputerActionTargetIdentityResult MacOSComputerActionTargetIdentityExecutor::read(
    platform::AccessibilityClient& client, const ObservationProcessIdentityReader& readIdentity, std::int32_t processID,
    const std::stop_token& cancellation) {
  const auto cancelled = [&] { return std::unexpected(failure(IdentityFailure::Case::cancelled, processID)); };
  const auto denied = [&] { return std::unexpected(failure(IdentityFailure::Case::accessibilityPermissionDenied, processID)); };
  if (cancellation.stop_requested()) return cancelled();
  if (!client.isProcessTrusted()) return denied();
  const auto identity = readIdentity(processID);
  if (!identity) return std::unexpected(failure(IdentityFailure::Case::readFailed, processID, IdentityAttribute::windows, kProcessUnavailable));
  const auto application = client.applicationElement(processID);
  (void)client.setMessagingTimeout(application, kMessagingTimeoutSeconds);
  const auto sameInstance = [&] {
    const auto now = readIdentity(processID);
    return now && *now == *identity;
  };
  const auto windowOf = [&](const platform::AccessibilityElement& element) -> ComputerActionTargetIdentityResult {
    const auto number = client.windowNumber(element);
    if (!number) {
      return std::unexpected(failure(IdentityFailure::Case::readFailed, processID, IdentityAttribute::windowIdentifier,
                                     actionFocusDiagnosticCode(number.error())));
    }
    return WindowIdentity{*number, processID};
  };

  for (const auto& candidate : kWindowAttributes) {
    if (cancellation.stop_requested()) return cancelled();
    if (!client.isProcessTrusted()) return denied();
    const auto value = client.copyAttributeValue(application, candidate.name);
    if (cancellation.stop_requested()) return cancelled();
    if (!client.isProcessTrusted()) return denied();
    if (!value && !isAbsence(value.error())) continue;
    const auto* element = value ? value->as<platform::AccessibilityElement>() : nullptr;
    if (value && element == nullptr) continue;
    if (!sameInstance()) {
      return std::unexpected(failure(IdentityFailure::Case::readFailed, processID, candidate.attribute, kProcessIdentityChanged));
    }
    if (element == nullptr) continue;
    if (candidate.attribute == IdentityAttribute::focusedUIElement) {
      // A focused element of another process (a shared panel) or outside any window stands for nothing.
      const auto owner = client.getPid(*element);
      const auto number = client.windowNumber(*element);
      if (!owner || *owner != processID || !number || *number == 0) continue;
    }
    return windowOf(*element);
  }

  if (cancellation.stop_requested()) return cancelled();
  const auto windows = client.copyAttributeValue(application, "AXWindows");
  if (cancellation.stop_requested()) return cancelled();
  if ((!windows && windows.error() == platform::AccessibilityError::apiDisabled) || !client.isProcessTrusted()) return denied();
  if (!windows) {
    if (isAbsence(windows.error())) return std::nullopt;
    return std::unexpected(failure(IdentityFailure::Case::readFailed, processID, IdentityAttribute::windows,
                                   actionFocusDiagnosticCode(windows.error())));
  }
  const auto elements = windows->elementArray();
  if (!elements) return std::unexpected(failure(IdentityFailure::Case::valueInvalid, processID, IdentityAttribute::windows));
  if (!sameInstance()) return std::unexpected(failure(IdentityFailure::Case::readFailed, processID, IdentityAttribute::windows, kProcessIdentityChanged));
  if (elements->empty()) return std::nullopt;
  return windowOf(elements->back());
}

boost::asio::awaitable<ComputerActionTargetIdentityResult> MacOSComputerActionTargetIdentityExecutor::execute(
    std::int32_t processID) {
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(cancellation)) co_return std::unexpected(failure(IdentityFailure::Case::cancelled, processID));
  // The pool call runs to its end; the task's cancellation is looked at before and after it.
  auto reading = parts_.blocking.run([&client = parts_.client, readIdentity = parts_.readIdentity, processID] {
    return read(client, readIdentity, processID, std::stop_token{});
  });
  auto result = co_await std::move(reading);
  if (foundation::isCancelled(cancellation)) co_return std::unexpected(failure(IdentityFailure::Case::cancelled, processID));
  co_return result;
}

}  // namespace wayfern
