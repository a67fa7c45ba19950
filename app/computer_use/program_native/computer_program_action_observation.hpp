#pragma once
// What a bound native call observes around itself: the settle an earlier input asked for before an
// observation of the same process, the target's menus and the window picture before an input action and
// what changed in it after, and, for reads after actions, what changed since the execution's first
// action on that process. None of it refuses a call; an absent part adds nothing to the answer.
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/input/menu_protection/menu_protection.hpp"
#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"
#include "app/computer_use/observation/feedback/program_action_window_observations.hpp"
#include "app/computer_use/observation/settler/observation_settler.hpp"
#include "app/computer_use/program_native/computer_program_native_call_context.hpp"
#include "app/computer_use/program_native/computer_program_native_methods.hpp"
#include "app/computer_use/program_native/computer_program_native_result.hpp"
#include "app/computer_use/input/windows/program_window_binding.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

struct ComputerProgramActionObservationParts {
  MacOSComputerObservationSettler& settler;
  MacOSComputerActionWindowObservationParts windows;
  // Its calls block on the target's accessibility; they run on `blocking`.
  MacOSComputerMenuProtection& menuProtection;
  foundation::BlockingExecutor& blocking;
};

// A preparation whose evidence says it "changed" the target makes the next observation of the process
// for `scope` wait for the target to react.
boost::asio::awaitable<void> settleAfterPreparation(MacOSComputerObservationSettler& settler, const foundation::Json& preparation,
                                                    ComputerToolCallScope scope, platform::ProcessInstanceIdentity process);

class ComputerProgramActionObservation {
 public:
  // The method's traits say what is observed; the execution's baselines come with the call's context.
  ComputerProgramActionObservation(const ComputerProgramActionObservationParts& parts, ComputerProgramNativeMethodTraits method,
                                   MacOSComputerProgramWindowBinding binding, const ComputerProgramNativeCallContext& context)
      : parts_(parts),
        method_(method),
        binding_(std::move(binding)),
        scope_(context.scope),
        windowObservations_(context.windowObservations) {}

  // A preparation that changed the target makes the observation that follows wait for it.
  boost::asio::awaitable<void> afterPreparation(const std::optional<foundation::Json>& preparation);
  // The settle status of an observation method, when a settle was pending.
  boost::asio::awaitable<std::optional<foundation::Json>> settle();
  // The menu watch and the baseline of an input action, just before it is routed.
  boost::asio::awaitable<void> captureBaseline();
  // The settle registration, "observationSettle", "actionWindowFeedback", "postObservationWindowFeedback",
  // "menuProtection" and "menuProtectionWarning" (which asks for the user's attention).
  boost::asio::awaitable<void> complete(ComputerProgramNativeResult& result, const std::optional<foundation::Json>& settleStatus);

 private:
  const ComputerProgramActionObservationParts& parts_;
  ComputerProgramNativeMethodTraits method_;
  MacOSComputerProgramWindowBinding binding_;
  ComputerToolCallScope scope_;
  std::shared_ptr<MacOSComputerProgramActionWindowObservations> windowObservations_;
  boost::asio::awaitable<void> addWindowFeedback(ComputerProgramNativeResult& result, bool submitted);
  boost::asio::awaitable<void> addMenuProtection(ComputerProgramNativeResult& result);

  std::optional<MacOSComputerProgramActionWindowSnapshot> baseline_;
  std::optional<std::string> menuWarning_;
};

}  // namespace wayfern
