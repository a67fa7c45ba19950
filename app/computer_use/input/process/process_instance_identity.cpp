#include "app/computer_use/input/process/process_instance_identity.hpp"

namespace wayfern {

std::expected<MacOSComputerProcessInstanceIdentity, ComputerScrollWindowRoutingFailure>
MacOSComputerProcessInstanceIdentityResolver::identity(std::int32_t processID) {
  auto read = platform::readProcessInstanceIdentity(processID);
  if (read) return *read;
  auto failure = ComputerScrollWindowRoutingFailure::of(ComputerScrollWindowRoutingFailure::Case::syntheticFocusProcessInspectionFailed);
  failure.statusCode = read.error().errorNumber;
  return std::unexpected(failure);
}

}  // namespace wayfern
