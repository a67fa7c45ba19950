#pragma once
// ComputerProgramNativeCallContext: what one native call of a running program carries beside its
// arguments, passed to every handler of the method table. The execution's parts (budget, baselines) are
// shared by all of the execution's calls; the window binding is set for the routing of a bound call only.
#include <memory>
#include <optional>
#include <string>

#include "app/computer_use/input/windows/program_window_binding.hpp"
#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class ComputerProgramImageOutputBudget;
class MacOSComputerProgramActionWindowObservations;

struct ComputerProgramNativeCallContext {
  ComputerToolCallScope scope;
  // Shared by every native call of one execution; none outside executions.
  std::shared_ptr<ComputerProgramImageOutputBudget> imageBudget = nullptr;
  // The window baselines of the execution; none outside executions.
  std::shared_ptr<MacOSComputerProgramActionWindowObservations> windowObservations = nullptr;
  // The identifier of the tool call's vision route; none when it carries none: image descriptions then
  // answer "visionServiceUnavailable".
  std::optional<std::string> visionService = std::nullopt;
  // Whether images go into the model-visible content (the request's "emit").
  bool emitImages = true;
  // The program the call serves: its background leases stay with it until it ends.
  std::optional<foundation::Uuid> programID = std::nullopt;
  // The binding of the call to its window while a bound call is routed: a window whose owner was replaced
  // is refused.
  std::optional<MacOSComputerProgramWindowBinding> windowBinding = std::nullopt;
};

}  // namespace wayfern
