#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"

#include <string>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

void AgentRuntimeBusStrandBinding::requireBusStrand(std::source_location caller) const {
#ifndef NDEBUG
  if (!strand_.running_in_this_thread()) {
    foundation::contractViolation(std::string("the runtime bus's strand-only code ran off its strand: ") +
                                  caller.function_name());
  }
#else
  (void)caller;
#endif
}

}  // namespace wayfern
