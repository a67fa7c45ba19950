#include "app/companion/target_window/macos_companion_target_activator.hpp"

#include <filesystem>
#include <string>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/companion/target_window/desktop_announcement_wait.hpp"
#include "app/companion/target_window/kept_target_window_element.hpp"
#include "app/companion/target_window/task_cancellation.hpp"
#include "app/windows/accessibility_source/elements/ax_failure_code_mapping.hpp"
#include "app/windows/accessibility_source/elements/ax_window_identity_readers.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/window_activation.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {
namespace target_activation_steps {

using ActivationFailure = CompanionTargetActivationFailure;
using ActivationOutcome = std::expected<void, ActivationFailure>;

ActivationOutcome authorize(const CompanionAttachmentExecutionGate& gate, const CompanionTargetActivationRequest& request) {
  auto admitted = gate.validateCurrentSnapshot(request.surfaceID, request.targetContextID, request.snapshotToken);
  if (!admitted) return std::unexpected(ActivationFailure::executionGate{std::move(admitted).error()});
  return {};
}

// A status of the activation request as the accessibility code of the frontmost write it stands for.
AccessibilityFailureCode activationStatusCode(std::int32_t status) {
  constexpr std::int32_t kNoSuchWindow = 3;
  return status == kNoSuchWindow ? AccessibilityFailureCode::Case::invalidUIElement
                                 : AccessibilityFailureCode::Case::cannotComplete;
}

// The window's element once the activation was requested, and the announcements of activations heard
// from before the request on.
struct RequestedActivation {
  platform::AccessibilityElement window;
  std::int32_t status = 0;
  std::shared_ptr<DesktopAnnouncementWait> activations;
};

// Locating and proving the window's element, then the activation request. Blocking.
std::expected<RequestedActivation, ActivationFailure> requestForeignActivation(
    const CompanionTargetActivationRequest& request, const CompanionAttachmentExecutionGate& gate,
    const CompanionTargetWindowAccess& access, KeptTargetWindowElement& kept) {
  platform::AccessibilityClient& client = access.accessibility;
  const WindowIdentity identity = request.snapshotToken.identity;
  auto element = kept.provenElement(client, identity);
  if (!element) return std::unexpected(ActivationFailure::accessibility{std::move(element).error()});
  if (auto admitted = authorize(gate, request); !admitted) return std::unexpected(admitted.error());
  if (!std::filesystem::exists("/proc/" + std::to_string(identity.processID))) {
    return std::unexpected(ActivationFailure::applicationUnavailable{identity.processID});
  }
  auto activations = std::make_shared<DesktopAnnouncementWait>(access.workspace);
  // The window manager's acceptance is not trusted: the checks after the raise decide.
  const std::int32_t status = access.activation.activateWindow(identity.windowID);
  return RequestedActivation{std::move(*element), status, std::move(activations)};
}

ActivationOutcome verifyMainWindow(platform::AccessibilityClient& client, WindowIdentity identity) {
  auto value = client.copyAttributeValue(client.applicationElement(identity.processID), "AXMainWindow");
  if (value) {
    if (const auto* code = value->as<platform::AccessibilityError>()) value = std::unexpected(*code);
  }
  if (!value) return std::unexpected(ActivationFailure::mainWindowReadFailed{identity, axFailureCode(value.error())});
  const auto* window = value->as<platform::AccessibilityElement>();
  if (window == nullptr) return std::unexpected(ActivationFailure::mainWindowValueInvalid{identity});
  if (auto same = verifyElementIdentity(AXWindowIdentityReader(client), AXWindowIDReader(client), *window, identity);
      !same) {
    return std::unexpected(ActivationFailure::accessibility{std::move(same).error()});
  }
  return {};
}

ActivationOutcome verifyFrontmost(platform::WorkspaceEvents& workspace, std::int32_t processID) {
  const auto frontmost = workspace.frontmostApplicationProcessID();
  if (frontmost != processID) return std::unexpected(ActivationFailure::applicationNotFrontmost{processID, frontmost});
  return {};
}

// The frontmost write's outcome, the raise, then the main-window and frontmost checks, read again on
// each activation the window manager announces until they pass or the settle limit ends. Blocking.
ActivationOutcome finishForeignActivation(const CompanionTargetActivationRequest& request,
                                          const RequestedActivation& requested, const CompanionTargetWindowAccess& access) {
  const WindowIdentity identity = request.snapshotToken.identity;
  if (requested.status != 0) {
    return std::unexpected(
        ActivationFailure::applicationFrontmostWriteFailed{identity.processID, activationStatusCode(requested.status)});
  }
  if (auto raised = access.accessibility.performAction(requested.window, "AXRaise");
      !raised && raised.error() != platform::AccessibilityError::attributeUnsupported &&
      raised.error() != platform::AccessibilityError::actionUnsupported) {
    return std::unexpected(
        ActivationFailure::applicationActivatedButWindowRaiseFailed{identity, axFailureCode(raised.error())});
  }
  const auto deadline = std::chrono::steady_clock::now() + access.settleLimit;
  while (true) {
    auto checked = verifyMainWindow(access.accessibility, identity);
    if (checked) checked = verifyFrontmost(access.workspace, identity.processID);
    if (checked || !requested.activations->awaitNextAnnouncement(deadline)) return checked;
  }
}

}  // namespace target_activation_steps

using namespace target_activation_steps;

boost::asio::awaitable<ActivationOutcome> MacOSCompanionTargetActivator::activateTarget(
    CompanionTargetActivationRequest request) {
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (co_await targetWorkCancelled()) co_return std::unexpected(ActivationFailure::cancelled{});
  if (auto admitted = authorize(*executionGate_, request); !admitted) co_return std::unexpected(admitted.error());
  if (request.snapshotToken.identity.processID == access_.ownProcessID) {
    co_return co_await activateLocalWindow(std::move(request));
  }
  // The gate and the access outlive the call: the composition holds them as long as the activator.
  auto requesting = access_.blocking.run([request, gate = executionGate_, access = access_, kept = keptElement_] {
    return requestForeignActivation(request, *gate, access, *kept);
  });
  auto requested = co_await std::move(requesting);
  if (!requested) co_return std::unexpected(requested.error());
  if (co_await targetWorkCancelled()) co_return std::unexpected(ActivationFailure::cancelled{});
  if (auto admitted = authorize(*executionGate_, request); !admitted) co_return std::unexpected(admitted.error());
  auto finishing = access_.blocking.run([request, requested = std::move(*requested), access = access_] {
    return finishForeignActivation(request, requested, access);
  });
  co_return co_await std::move(finishing);
}

boost::asio::awaitable<ActivationOutcome> MacOSCompanionTargetActivator::activateLocalWindow(
    CompanionTargetActivationRequest request) {
  co_await boost::asio::post(access_.mainExecutor, boost::asio::use_awaitable);
  const WindowIdentity identity = request.snapshotToken.identity;
  CompanionLocalTargetWindows& windows = access_.localWindows;
  if (auto admitted = authorize(*executionGate_, request); !admitted) co_return std::unexpected(admitted.error());
  if (!windows.frameOfWindow(identity.windowID)) {
    co_return std::unexpected(ActivationFailure::localTargetWindowUnavailable{identity});
  }
  windows.activateAndBringToFront(identity.windowID);
  const auto deadline = std::chrono::steady_clock::now() + kLocalTargetWindowMainDeadline;
  boost::asio::steady_timer pause(access_.mainExecutor);
  while (true) {
    if (std::chrono::steady_clock::now() > deadline) {
      co_return std::unexpected(ActivationFailure::localTargetWindowDidNotBecomeMain{identity});
    }
    if (auto admitted = authorize(*executionGate_, request); !admitted) co_return std::unexpected(admitted.error());
    if (!windows.frameOfWindow(identity.windowID)) {
      co_return std::unexpected(ActivationFailure::localTargetWindowUnavailable{identity});
    }
    if (windows.isActiveMainWindow(identity.windowID)) co_return ActivationOutcome{};
    pause.expires_after(kLocalTargetWindowMainPoll);
    co_await pause.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (co_await targetWorkCancelled()) co_return std::unexpected(ActivationFailure::cancelled{});
  }
}

}  // namespace wayfern
