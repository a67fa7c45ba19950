#pragma once
// The method table of the worker's computer API: for each method its name, what the call around it does
// (accessibility switched on first, settles and window feedback, the self-application refusal) and how it
// runs: its request record decoded once from the call's arguments, then its handler. The router reads
// nothing else about a method; a new method is one entry (docs/tool_calls.md).
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/program_native/computer_program_native_call_context.hpp"
#include "app/computer_use/program_native/computer_program_native_result.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ComputerProgramNativeRouter;

// What a bound call observes around a method.
FOUNDATION_NAMED_ENUM(ComputerProgramNativeObservation,
  none,          // nothing
  always,        // a pending settle is awaited before, the windows are compared with the baseline after
  whenPerformed  // the comparison only when the answer says an observation was made ("observationPerformed")
);

// Whether the method may read or operate this application's own windows.
FOUNDATION_NAMED_ENUM(ComputerProgramSelfTargetPolicy,
  refused,  // a call aimed at this application is refused before it is bound
  allowed   // listings and geometry: nothing is read from or done to the target
);

struct ComputerProgramNativeMethodTraits {
  // An input action: the target's menus are watched and its windows get a baseline before and feedback after.
  bool isAction = false;
  // The target's accessibility is switched on before the method runs.
  bool readsAccessibility = false;
  ComputerProgramNativeObservation observation = ComputerProgramNativeObservation::none;
  ComputerProgramSelfTargetPolicy selfTarget = ComputerProgramSelfTargetPolicy::refused;
};

// Decodes the method's request record from the arguments and runs its handler; bad arguments are answered
// with the method's refusal and never reach the handler.
using ComputerProgramNativeMethodRun = boost::asio::awaitable<ComputerProgramNativeResult> (*)(
    ComputerProgramNativeRouter& router, foundation::Json arguments, const ComputerProgramNativeCallContext& context);

struct ComputerProgramNativeMethod {
  std::string_view name;
  ComputerProgramNativeMethodTraits traits;
  ComputerProgramNativeMethodRun run = nullptr;
};

// The entry of `name`; none for a name the API does not have.
const ComputerProgramNativeMethod* findComputerProgramNativeMethod(std::string_view name);

}  // namespace wayfern
