#include "app/computer_use/window_resolution/window_resolver.hpp"

#include <unistd.h>

#include "app/computer_use/menu_window_lookup/menu_window_lookup.hpp"
#include "app/computer_use/window_resolution/target_window_record.hpp"
#include "app/computer_use/window_resolution/window_search.hpp"

namespace wayfern {
namespace {

using platform::AccessibilityElement;
using Case = ComputerInspectFailure::Case;

ComputerInspectFailure environmentFailure(ComputerAccessibilityEnvironmentFailure::Case kind, std::int64_t code = 0) {
  ComputerInspectFailure failure(Case::accessibilityEnvironment);
  failure.environment = {kind, code};
  return failure;
}

}  // namespace

MacOSComputerWindowResolver::MacOSComputerWindowResolver(platform::WindowListQueries& windows,
                                                         platform::AccessibilityClient& client,
                                                         const foundation::Clock& clock, float messagingTimeout)
    : windows_(windows),
      client_(client),
      clock_(clock),
      messagingTimeout_(messagingTimeout),
      ownProcessID_(static_cast<std::int32_t>(::getpid())) {}

InspectResult<void> MacOSComputerWindowResolver::checkEnvironment(std::uint32_t windowID) const {
  using Environment = ComputerAccessibilityEnvironmentFailure::Case;
  const auto probe = client_.probeSandbox();
  switch (probe.status) {
    case platform::SandboxProbeStatus::taskUnavailable:
      return std::unexpected(environmentFailure(Environment::sandboxTaskUnavailable));
    case platform::SandboxProbeStatus::readFailed:
      return std::unexpected(environmentFailure(Environment::sandboxStatusUnavailable, probe.errorCode));
    case platform::SandboxProbeStatus::made: break;
  }
  if (probe.entitlement) {
    const auto* sandboxed = probe.entitlement->as<bool>();
    if (sandboxed == nullptr) return std::unexpected(environmentFailure(Environment::sandboxEntitlementInvalid));
    if (*sandboxed) return std::unexpected(environmentFailure(Environment::appSandboxEnabled));
  }
  if (!client_.isProcessTrusted()) {
    return std::unexpected(ComputerInspectFailure(Case::accessibilityPermissionDenied, windowID));
  }
  return {};
}

InspectResult<AccessibilityElement> MacOSComputerWindowResolver::resolveWindowElement(
    std::uint32_t windowID, foundation::Clock::TimePoint deadline, const std::stop_token& cancellation) const {
  MacOSComputerAccessibilityReader reader;
  reader.client = &client_;
  reader.clock = &clock_;
  reader.windowID = windowID;
  reader.deadline = deadline;
  reader.cancellation = cancellation;

  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  FOUNDATION_TRY(record, readTargetWindow(windows_, windowID, ownProcessID_));
  COMPUTER_INSPECT_CHECK(checkEnvironment(windowID));
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());

  const auto application = client_.applicationElement(record.processID);
  if (const auto set = client_.setMessagingTimeout(application, messagingTimeout_); !set) {
    return std::unexpected(
        reader.readFailed(ComputerAccessibilityAttribute::messagingTimeout, platform::accessibilityStatus(set.error())));
  }
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  const auto listed = client_.copyAttributeValue(application, "AXWindows");
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  if (!listed) {
    return std::unexpected(
        reader.readFailed(ComputerAccessibilityAttribute::windows, platform::accessibilityStatus(listed.error())));
  }
  const auto windows = listed->elementArray();
  if (!windows) return std::unexpected(reader.valueInvalid(ComputerAccessibilityAttribute::windows));

  MacOSComputerWindowSearch search{client_, reader, record.processID, {}, false, {}};
  std::optional<AccessibilityElement> found;
  for (const auto strategy : {&MacOSComputerWindowSearch::searchWindowList,
                              &MacOSComputerWindowSearch::searchWindowSurfaces}) {
    FOUNDATION_TRY(outcome, (search.*strategy)(*windows));
    if (outcome) {
      found = std::move(outcome);
      break;
    }
  }
  if (!found) {
    FOUNDATION_TRY(outcome, search.searchFocusAttributes(application));
    found = std::move(outcome);
  }
  if (!found) {
    if (record.kind != ComputerRelatedWindowKind::menu) return std::unexpected(search.notFound());
    const MacOSComputerMenuWindowLookup lookup(client_, clock_);
    FOUNDATION_TRY(menu, lookup.matchWindowElement(application, record, deadline, cancellation));
    found = std::move(menu);
  }

  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  if (const auto set = client_.setMessagingTimeout(*found, messagingTimeout_); !set) {
    return std::unexpected(
        reader.readFailed(ComputerAccessibilityAttribute::messagingTimeout, platform::accessibilityStatus(set.error())));
  }
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  return *found;
}

}  // namespace wayfern
