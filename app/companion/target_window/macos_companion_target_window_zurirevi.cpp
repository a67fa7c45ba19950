#include "app/companion/target_window/macos_companion_target_window_zurirevi.hpp"

#include <cmath>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/companion/model/target_work/companion_target_geometry_write.hpp"
#include "app/companion/target_window/companion_target_window_frame.hpp"
#include "app/companion/target_window/task_cancellation.hpp"
#include "app/companion/target_window/desktop_announcement_wait.hpp"
#include "app/companion/target_window/kept_target_window_element.hpp"
#include "app/windows/accessibility_source/elements/ax_failure_code_mapping.hpp"
#include "app/windows/accessibility_source/elements/ax_window_identity_readers.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {
namespace target_window_zurirevi_steps {

using GeometryFailure = CompanionTargetWindowGeometryOperationFailure;
using GeometryOutcome = std::expected<CompanionTargetWindowGeometryAcknowledgement, GeometryFailure>;
using Admission = std::expected<void, GeometryFailure>;

Admission admit(const CompanionAttachmentExecutionGate& gate, const CompanionTargetWindowGeometryOperation& operation) {
  auto admitted = gate.validateAuthorizedSnapshot(operation.surfaceID, operation.targetContextID, operation.snapshotToken);
  if (!admitted) return std::unexpected(GeometryFailure::executionGate{std::move(admitted).error()});
  return {};
}

Admission elementStillTheWindow(platform::AccessibilityClient& client, const platform::AccessibilityElement& element,
                                WindowIdentity identity) {
  auto same = verifyElementIdentity(AXWindowIdentityReader(client), AXWindowIDReader(client), element, identity);
  if (!same) return std::unexpected(GeometryFailure::accessibility{std::move(same).error()});
  return {};
}

platform::AccessibilityValue valueToWrite(CompanionTargetGeometryChange change, const AppKitGlobalRect& frame,
                                          const DesktopTopology& topology) {
  const GeometryRect& rect = frame.rawValue;
  if (change == CompanionTargetGeometryChange::size) return platform::AccessibilityValue::size({rect.width, rect.height});
  // Accessibility positions start at the top left of the primary display.
  return platform::AccessibilityValue::point({rect.minX(), topology.coordinateSystem.topLeftReferenceMaxY - rect.maxY()});
}

// Steps after the topology load for another application's window, on the blocking pool.
GeometryOutcome performOnForeignWindow(const CompanionTargetWindowGeometryOperation& operation, const DesktopTopology& topology,
                               double tolerance, const CompanionAttachmentExecutionGate& gate,
                               const CompanionTargetWindowAccess& access, KeptTargetWindowElement& kept) {
  platform::AccessibilityClient& client = access.accessibility;
  const WindowIdentity identity = operation.snapshotToken.identity;
  auto element = kept.provenElement(client, identity, &access.windowEvents);
  if (!element) return std::unexpected(GeometryFailure::accessibility{std::move(element).error()});

  // The frame is read from the window manager's notices, which arrive anyway: the application, busy
  // laying itself out at a new size, would answer through its element only later. Where the desktop
  // cannot tell, the element is asked (proven still the window first, after a write).
  const auto readFrame = [&](bool proveElement) -> std::expected<AppKitGlobalRect, GeometryFailure> {
    if (auto frame = companionTargetWindowManagerFrame(access.windowServer, identity, topology)) return *frame;
    if (proveElement) {
      if (auto same = elementStillTheWindow(client, *element, identity); !same) return std::unexpected(same.error());
    }
    auto frame = readCompanionTargetWindowFrame(client, *element, identity, topology);
    if (!frame) return std::unexpected(GeometryFailure::accessibility{std::move(frame).error()});
    return *frame;
  };
  const auto current = readFrame(false);
  if (!current) return std::unexpected(current.error());
  const auto target = companionTargetFrameToWrite(operation, *current, tolerance);
  if (!target) return std::unexpected(target.error());
  if (auto admitted = admit(gate, operation); !admitted) return std::unexpected(admitted.error());
  const auto change = companionTargetGeometryChange(*current, *target, tolerance);
  if (!change) return std::unexpected(change.error());

  std::optional<DesktopAnnouncementWait> settling;
  if (*change != CompanionTargetGeometryChange::none) {
    const bool resizes = *change == CompanionTargetGeometryChange::size;
    // Watched before the write, so the window manager's answer cannot come in between.
    settling.emplace(access.windowEvents, identity.windowID);
    const auto written = client.setAttributeValue(*element, resizes ? "AXSize" : "AXPosition",
                                                  valueToWrite(*change, *target, topology));
    if (!written) {
      const auto attribute = resizes ? CompanionTargetGeometryAttribute::size : CompanionTargetGeometryAttribute::position;
      return std::unexpected(GeometryFailure::attributeWrite{identity, attribute, axFailureCode(written.error())});
    }
  }
  auto readBack = readFrame(true);
  if (settling) {
    // The window manager applies the write a little later: read again on each of its announcements
    // until the frame is the written one or the limit passes; the last read decides.
    const auto settleDeadline = std::chrono::steady_clock::now() + access.settleLimit;
    while (readBack && !checkCompanionTargetGeometryPostcondition(*target, *readBack, tolerance) &&
           settling->awaitNextAnnouncement(settleDeadline)) {
      readBack = readFrame(true);
    }
  }
  if (!readBack) return std::unexpected(readBack.error());
  if (auto postcondition = checkCompanionTargetGeometryPostcondition(*target, *readBack, tolerance); !postcondition) {
    return std::unexpected(postcondition.error());
  }
  return CompanionTargetWindowGeometryAcknowledgement::answering(operation, *readBack);
}

}  // namespace target_window_zurirevi_steps

using namespace target_window_zurirevi_steps;

std::expected<std::unique_ptr<MacOSCompanionTargetWindowZurirevi>, MacOSCompanionTargetWindowZurireviConfigurationFailure>
MacOSCompanionTargetWindowZurirevi::make(CompanionTargetTopologyLoader topologyLoader, double frameTolerance,
                                         std::shared_ptr<CompanionAttachmentExecutionGate> executionGate,
                                         CompanionTargetWindowAccess access) {
  if (!std::isfinite(frameTolerance) || frameTolerance < 0) {
    return std::unexpected(MacOSCompanionTargetWindowZurireviConfigurationFailure::frameToleranceInvalid{frameTolerance});
  }
  return std::unique_ptr<MacOSCompanionTargetWindowZurirevi>(new MacOSCompanionTargetWindowZurirevi(
      std::move(topologyLoader), frameTolerance, std::move(executionGate), std::move(access)));
}

MacOSCompanionTargetWindowZurirevi::MacOSCompanionTargetWindowZurirevi(
    CompanionTargetTopologyLoader topologyLoader, double frameTolerance,
    std::shared_ptr<CompanionAttachmentExecutionGate> executionGate, CompanionTargetWindowAccess access)
    : topologyLoader_(std::move(topologyLoader)),
      frameTolerance_(frameTolerance),
      executionGate_(std::move(executionGate)),
      access_(std::move(access)),
      keptElement_(std::make_shared<KeptTargetWindowElement>()) {}

boost::asio::awaitable<GeometryOutcome> MacOSCompanionTargetWindowZurirevi::performGeometryOperation(
    CompanionTargetWindowGeometryOperation operation) {
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (co_await targetWorkCancelled()) co_return std::unexpected(GeometryFailure::cancelled{});
  if (auto admitted = admit(*executionGate_, operation); !admitted) co_return std::unexpected(admitted.error());
  if (operation.snapshotToken.identity.processID == access_.ownProcessID) {
    co_return co_await performOnLocalWindow(std::move(operation));
  }
  auto topology = co_await topologyLoader_();
  if (!topology) co_return std::unexpected(GeometryFailure::topology{std::move(topology).error()});
  if (co_await targetWorkCancelled()) co_return std::unexpected(GeometryFailure::cancelled{});
  if (auto admitted = admit(*executionGate_, operation); !admitted) co_return std::unexpected(admitted.error());
  // The gate and the access outlive the call: the composition holds them as long as the operator.
  auto performing = access_.blocking.run([operation, topology = std::move(*topology), tolerance = frameTolerance_,
                                          gate = executionGate_, access = access_, kept = keptElement_] {
    return performOnForeignWindow(operation, topology, tolerance, *gate, access, *kept);
  });
  co_return co_await std::move(performing);
}

boost::asio::awaitable<GeometryOutcome> MacOSCompanionTargetWindowZurirevi::performOnLocalWindow(
    CompanionTargetWindowGeometryOperation operation) {
  co_await boost::asio::post(access_.mainExecutor, boost::asio::use_awaitable);
  if (co_await targetWorkCancelled()) co_return std::unexpected(GeometryFailure::cancelled{});
  if (auto admitted = admit(*executionGate_, operation); !admitted) co_return std::unexpected(admitted.error());
  CompanionLocalTargetWindows& windows = access_.localWindows;
  const WindowIdentity identity = operation.snapshotToken.identity;
  const auto current = windows.frameOfWindow(identity.windowID);
  if (!current) co_return std::unexpected(GeometryFailure::localTargetWindowUnavailable{identity});
  auto target = companionTargetFrameToWrite(operation, *current, frameTolerance_);
  if (!target) co_return std::unexpected(target.error());
  if (operation.intent == CompanionTargetWindowGeometryIntent::moveWindowGroup) {
    target = windows.constrainFrameToScreen(identity.windowID, *target);
  }
  if (co_await targetWorkCancelled()) co_return std::unexpected(GeometryFailure::cancelled{});
  if (auto admitted = admit(*executionGate_, operation); !admitted) co_return std::unexpected(admitted.error());
  const auto change = companionTargetGeometryChange(*current, *target, frameTolerance_);
  if (!change) co_return std::unexpected(change.error());
  const GeometryRect& rect = target->rawValue;
  if (*change == CompanionTargetGeometryChange::position) {
    windows.setFrameOrigin(identity.windowID, AppKitGlobalPoint{{rect.x, rect.y}});
  } else if (*change == CompanionTargetGeometryChange::size) {
    windows.setFrame(identity.windowID, AppKitGlobalRect{{current->rawValue.x, current->rawValue.y, rect.width, rect.height}});
  }
  const auto readBack = windows.frameOfWindow(identity.windowID);
  if (!readBack) co_return std::unexpected(GeometryFailure::localTargetWindowUnavailable{identity});
  if (auto postcondition = checkCompanionTargetGeometryPostcondition(*target, *readBack, frameTolerance_);
      !postcondition) {
    co_return std::unexpected(postcondition.error());
  }
  co_return CompanionTargetWindowGeometryAcknowledgement::answering(operation, *readBack);
}

}  // namespace wayfern
