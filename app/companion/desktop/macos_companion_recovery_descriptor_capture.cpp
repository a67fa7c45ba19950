#include "app/companion/desktop/macos_companion_recovery_descriptor_capture.hpp"

#include <utility>

#include "app/windows/accessibility_source/elements/ax_failure_code_mapping.hpp"
#include "app/windows/accessibility_source/elements/ax_window_element_locator.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/call_deadline.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {
namespace {

using Failure = MacOSCompanionRecoveryDescriptorProviderFailure;
using Evidence = MacOSCompanionRecoveryEvidence;

// A read's text; nothing when the window has none (no value, an unsupported attribute or the empty
// text); a failure for any other error or a value that is no text.
std::expected<std::optional<std::string>, AccessibilityObservationFailure> readText(
    platform::AccessibilityClient& client, const platform::AccessibilityElement& element, WindowIdentity identity,
    AccessibilityAttribute attribute, std::string_view name, std::chrono::milliseconds readDeadline) {
  const foundation::BlockingCallDeadlineScope call(std::chrono::steady_clock::now() + readDeadline);
  auto value = client.copyAttributeValue(element, name);
  if (!value) {
    if (value.error() == platform::AccessibilityError::noValue ||
        value.error() == platform::AccessibilityError::attributeUnsupported) {
      return std::nullopt;
    }
    return std::unexpected(AccessibilityObservationFailure::attributeRead{identity, attribute, axFailureCode(value.error())});
  }
  const auto* text = value->as<std::string>();
  if (text == nullptr) return std::unexpected(AccessibilityObservationFailure::attributeValueInvalid{identity, attribute});
  if (text->empty()) return std::nullopt;
  return std::move(*text);
}

struct WindowTexts {
  std::optional<std::string> title;
  std::optional<std::string> role;
  std::optional<std::string> subrole;
};

// The element, then its title, role and subrole in that order; the first failure ends the reading.
std::expected<WindowTexts, AccessibilityObservationFailure> readWindowTexts(platform::AccessibilityClient& client,
                                                                            WindowIdentity identity,
                                                                            std::chrono::milliseconds readDeadline) {
  auto element = [&] {
    const foundation::BlockingCallDeadlineScope call(std::chrono::steady_clock::now() + readDeadline);
    return AXWindowElementLocator(client).locateWindowElement(identity);
  }();
  if (!element) return std::unexpected(std::move(element).error());
  WindowTexts texts;
  const std::pair<AccessibilityAttribute, std::string_view> reads[] = {
      {AccessibilityAttribute::title, "AXTitle"}, {AccessibilityAttribute::role, "AXRole"},
      {AccessibilityAttribute::subrole, "AXSubrole"}};
  std::optional<std::string>* targets[] = {&texts.title, &texts.role, &texts.subrole};
  for (std::size_t index = 0; index < std::size(reads); ++index) {
    auto text = readText(client, *element, identity, reads[index].first, reads[index].second, readDeadline);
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
  if (!application) return std::unexpected(Failure::applicationMissing{identity});
  if (!application->bundleIdentifier) return std::unexpected(Failure::bundleIdentifierMissing{identity});
  auto base = ThreadWindowRecoveryDescriptor::make(*application->bundleIdentifier);
  if (!base) return std::unexpected(Failure::descriptor{std::move(base).error()});
  auto& name = application->localizedName;
  const auto unavailable = [&](Failure failure) {
    return MacOSCompanionRecoveryDescriptorCapture{*base, name, Evidence::unavailable{std::move(failure)}};
  };

  if (!client.isProcessTrusted()) return unavailable(Failure::accessibilityPermissionUnavailable{});
  auto texts = readWindowTexts(client, identity, readDeadline);
  if (!texts) return unavailable(Failure::accessibility{std::move(texts).error()});

  const bool titled = texts->title.has_value();
  auto digest = titled ? ThreadWindowTitleDigest::ofTitle(*texts->title) : std::nullopt;
  auto full = ThreadWindowRecoveryDescriptor::make(std::move(*application->bundleIdentifier), std::move(digest),
                                                   std::move(texts->role), std::move(texts->subrole));
  if (!full) return std::unexpected(Failure::descriptor{std::move(full).error()});
  return MacOSCompanionRecoveryDescriptorCapture{std::move(*full), std::move(name),
                                                 titled ? Evidence(Evidence::complete{}) : Evidence(Evidence::incomplete{})};
}

boost::asio::awaitable<MacOSCompanionRecoveryDescriptorCaptureResult> MacOSCompanionRecoveryDescriptorCapturer::captureDescriptor(
    WindowIdentity identity) {
  auto capturing = blocking_.run([&client = client_, &applications = applications_, identity, deadline = readDeadline_] {
    return captureRecoveryDescriptor(identity, client, applications, deadline);
  });
  co_return co_await std::move(capturing);
}

}  // namespace wayfern
