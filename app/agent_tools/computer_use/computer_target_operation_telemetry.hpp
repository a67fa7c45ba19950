#pragma once
// The analytics event "computer_target_operation" of every reported native call: the thread and turn,
// the method, its outcome and duration, and the target application when it is known.
#include "app/computer_use/program_native/computer_target_operation_reporting.hpp"

namespace wayfern {

class ComputerTargetOperationTelemetry final : public ComputerTargetOperationReporting {
 public:
  void report(const ComputerTargetOperation& operation) override;
};

}  // namespace wayfern
