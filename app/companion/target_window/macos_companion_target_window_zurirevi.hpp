#pragma once
// MacOSCompanionTargetWindowZurirevi, the target window operator: moves or resizes the companion's target
// window to make room for the panel, and back when it closes. One operation checks the frame the
// coordinator expects against the window's current one, writes at most one attribute ("AXPosition" or
// "AXSize", which the window manager applies to the outer frame), and reads the frame back once the
// window manager has announced the change (at most `settleLimit` after the write).
//
// A window of another application is reached through its accessibility element on the blocking pool,
// located for the first operation on it and kept for the next ones (proven still the window each time);
// every call there is bounded by the client's messaging time-out (`cannotComplete` once it passes, so a
// hung or stopped target fails the operation instead of holding it). A window of this application goes
// through `localWindows` on the main context instead.
#include <expected>
#include <functional>
#include <memory>
#include <variant>

#include "app/companion/model/gate/companion_attachment_execution_gate.hpp"
#include "app/companion/model/target_work/companion_target_window_operating.hpp"
#include "app/companion/target_window/companion_target_window_access.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct MacOSCompanionTargetWindowZurireviConfigurationFailure {
  OBSERVATION_CASE(frameToleranceInvalid, double tolerance = 0;);
  OBSERVATION_CASES(MacOSCompanionTargetWindowZurireviConfigurationFailure, frameToleranceInvalid);
};

using CompanionTargetTopologyLoader =
    std::function<boost::asio::awaitable<std::expected<DesktopTopology, DisplayTopologyError>>()>;

class KeptTargetWindowElement;

class MacOSCompanionTargetWindowZurirevi final : public CompanionTargetWindowOperating {
 public:
  // `frameTolerance` in points, per frame component: finite and not negative (either zero is accepted).
  static std::expected<std::unique_ptr<MacOSCompanionTargetWindowZurirevi>,
                       MacOSCompanionTargetWindowZurireviConfigurationFailure>
  make(CompanionTargetTopologyLoader topologyLoader, double frameTolerance,
       std::shared_ptr<CompanionAttachmentExecutionGate> executionGate, CompanionTargetWindowAccess access);

  boost::asio::awaitable<
      std::expected<CompanionTargetWindowGeometryAcknowledgement, CompanionTargetWindowGeometryOperationFailure>>
  performGeometryOperation(CompanionTargetWindowGeometryOperation operation) override;

 private:
  MacOSCompanionTargetWindowZurirevi(CompanionTargetTopologyLoader topologyLoader, double frameTolerance,
                                     std::shared_ptr<CompanionAttachmentExecutionGate> executionGate,
                                     CompanionTargetWindowAccess access);
  boost::asio::awaitable<
      std::expected<CompanionTargetWindowGeometryAcknowledgement, CompanionTargetWindowGeometryOperationFailure>>
  performOnLocalWindow(CompanionTargetWindowGeometryOperation operation);

  CompanionTargetTopologyLoader topologyLoader_;
  double frameTolerance_;
  std::shared_ptr<CompanionAttachmentExecutionGate> executionGate_;
  CompanionTargetWindowAccess access_;
  // Shared with the blocking calls, which may end after the operator.
  std::shared_ptr<KeptTargetWindowElement> keptElement_;
};

}  // namespace wayfern
