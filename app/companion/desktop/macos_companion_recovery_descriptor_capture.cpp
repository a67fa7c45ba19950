#include "app/companion/desktop/macos_companion_recovery_descriptor_capture.hpp"

#include <utility>

#include "app/windows/accessibility_source/elements/ax_failure_code_mapping.hpp"
#include "app/windows/accessibility_source/elements/ax_window_element_locator.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/call_deadline.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {
namespace {

using ProviderFailure = MacOSCompanionRecoveryDescriptorProviderFailure;
using RecoveryEvidence = MacOSCompanionRecoveryEvidence;

// A read's text; nothing when the window has none (no value, an unsupported attribute or the empty
// text); a failure for any other error or a value that is no text.
std::expected<std::optional<std::string>, AccessibilityObservationFailure> textOf(
    platform::AccessibilityResult<platform::AccessibilityValue> value, WindowIdentity identity,
    AccessibilityAttribute attribute) {
  if (value) {
    if (const auto* code = value->as<platform::AccessibilityError>()) value = std::unexpected(*code);
  }
  if (!value) {
    if (value.error() == platform::AccessibilityError::noValue ||
        value.error() == platform::AccessibilityError::attributeUnsupported) {
      return std::nullopt;
    }
    return std::unexpected(AccessibilityObservationFailure::attributeRead{identity, attribute, axFailureCode(value.error())});
  }
  auto* text = value->as<std::string>();
  if (text == nullptr) return std::unexpected(AccessibilityObservationFailure::attributeValueInvalid{identity, attribute});
  if (text->empty()) return std::nullopt;
  return std::move(*text);
}

struct WindowTexts {
  std::optional<std::string> title;
  std::optional<std::string> role;
  std::optional<std::string> subrole;
};

constexpr AccessibilityAttribute kReadAttributes[] = {AccessibilityAttribute::title, AccessibilityAttribute::role,
                                                      AccessibilityAttribute::subrole};
const std::string kReadAttributeNames[] = {"AXTitle", "AXRole", "AXSubrole"};

// The title, role and subrole in that order, in one call to the target where it offers one (the
// target answers in one round trip instead of three), else one call each; the first failure ends
// the reading, and what came after it counts for nothing.
std::expected<WindowTexts, AccessibilityObservationFailure> readWindowTexts(platform::AccessibilityClient& client,
                                                                            WindowIdentity identity,
                                                                            std::chrono::milliseconds readDeadline) {
  const auto withinDeadline = [&](auto read) {
    const foundation::BlockingCallDeadlineScope call(std::chrono::steady_clock::now() + readDeadline);
    return read();
  };
  auto element = withinDeadline([&] { return AXWindowElementLocator(client).locateWindowElement(identity); });
  if (!element) return std::unexpected(std::move(element).error());
  auto batched = withinDeadline([&] { return client.copyMultipleAttributeValues(*element, kReadAttributeNames); });
  // A batch that does not answer every name is read again one by one.
  const bool oneByOne = batched ? batched->size() != std::size(kReadAttributeNames)
                                : batched.error() == platform::AccessibilityError::notImplemented;
  WindowTexts texts;
  std::optional<std::string>* targets[] = {&texts.title, &texts.role, &texts.subrole};
  for (std::size_t index = 0; index < std::size(kReadAttributes); ++index) {
    auto value = oneByOne ? withinDeadline([&] { return client.copyAttributeValue(*element, kReadAttributeNames[index]); })
                 : batched ? platform::AccessibilityResult<platform::AccessibilityValue>(std::move((*batched)[index]))
                           : std::unexpected(batched.error());
    auto text = textOf(std::move(value), identity, kReadAttributes[index]);
    if (!text) return std::unexpected(std::move(text).error());
    *targets[index] = std::move(*text);
  }
  return texts;
}

}  // namespace

MacOSCompanionRecoveryDescriptorCaptureResult captureRecoveryDescriptor(WindowIdentity identity,
                                                                        platform::AccessibilityClient& client,
                                                                        CompanionRunningApplicationReading& applications,
                                                                        std::chrono::milliseconds readDeadline) {
  auto application = applications.runningApplication(identity.processID);
  if (!application) return std::unexpected(ProviderFailure::applicationMissing{identity});
  if (!application->bundleIdentifier) return std::unexpected(ProviderFailure::bundleIdentifierMissing{identity});
  auto base = ThreadWindowRecoveryDescriptor::make(*application->bundleIdentifier);
  if (!base) return std::unexpected(ProviderFailure::descriptor{std::move(base).error()});
  auto& name = application->localizedName;
  const auto unavailable = [&](ProviderFailure failure) {
    return MacOSCompanionRecoveryDescriptorCapture{*base, name, RecoveryEvidence::unavailable{std::move(failure)}};
  };

  if (!client.isProcessTrusted()) return unavailable(ProviderFailure::accessibilityPermissionUnavailable{});
  auto texts = readWindowTexts(client, identity, readDeadline);
  if (!texts) return unavailable(ProviderFailure::accessibility{std::move(texts).error()});

  const bool titled = texts->title.has_value();
  auto digest = titled ? ThreadWindowTitleDigest::ofTitle(*texts->title) : std::nullopt;
  auto full = ThreadWindowRecoveryDescriptor::make(std::move(*application->bundleIdentifier), std::move(digest),
                                                   std::move(texts->role), std::move(texts->subrole));
  if (!full) return std::unexpected(ProviderFailure::descriptor{std::move(full).error()});
  auto evidence = titled ? RecoveryEvidence(RecoveryEvidence::complete{}) : RecoveryEvidence(RecoveryEvidence::incomplete{});
  return MacOSCompanionRecoveryDescriptorCapture{std::move(*full), std::move(name), std::move(evidence)};
}

boost::asio::awaitable<MacOSCompanionRecoveryDescriptorCaptureResult> MacOSCompanionRecoveryDescriptorCapturer::captureDescriptor(
    WindowIdentity identity) {
  auto capturing = blocking_.run([&client = client_, &applications = applications_, identity, deadline = readDeadline_] {
    return captureRecoveryDescriptor(identity, client, applications, deadline);
  });
  co_return co_await std::move(capturing);
}

}  // namespace wayfern
