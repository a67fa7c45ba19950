#pragma once
// The binding of a program's native call to its window (the binding itself is the input code's record):
// `currentProgramWindowBinding` holds it for the duration of one bound native call, so the input and
// capture code can refuse a window whose owner was replaced; the owner check reads identities through an
// injected reader.
#include <cstdint>
#include <functional>
#include <optional>

#include "app/computer_use/input/windows/program_window_binding.hpp"
#include "foundation/concurrency/task_local.hpp"
#include "platform/process_instance_identity.hpp"

namespace wayfern {

// The binding of the running native call; none outside bound calls.
inline constexpr foundation::TaskLocal<MacOSComputerProgramWindowBinding> currentProgramWindowBinding;

using ProcessIdentityReader = std::function<std::expected<platform::ProcessInstanceIdentity, platform::ProcessIdentityReadFailure>(
    std::int32_t processID)>;

// Whether a window owned by `processID` may be acted on under `binding`: any window but the bound one, and
// the bound one only while its owner is the same process instance.
bool programWindowBindingAllowsOwner(const std::optional<MacOSComputerProgramWindowBinding>& binding, std::uint32_t windowID,
                                     std::int32_t processID, const ProcessIdentityReader& readIdentity);

}  // namespace wayfern
