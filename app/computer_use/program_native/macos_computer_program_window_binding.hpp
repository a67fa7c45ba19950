#pragma once
// MacOSComputerProgramWindowBinding: the window a program's handle is bound to, as the window number and
// the exact instance of its owner process. It travels to the worker in every answer and back in the
// "windowTarget" of native requests; `current` holds it for the duration of one bound native call, so the
// input and capture code can refuse a window whose owner was replaced.
#include <cstdint>
#include <functional>
#include <optional>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "foundation/concurrency/task_local.hpp"
#include "platform/process_instance_identity.hpp"

namespace wayfern {

struct MacOSComputerProgramWindowBinding {
  std::uint32_t windowID = 0;
  platform::ProcessInstanceIdentity process;

  // {"windowId", "processId", "startSeconds", "startMicroseconds"}, the start times as decimal texts.
  VadedJSONValue jsonValue() const;
  // Exactly those four members, in range; nothing otherwise.
  static std::optional<MacOSComputerProgramWindowBinding> fromJSON(const VadedJSONValue& value);

  friend bool operator==(const MacOSComputerProgramWindowBinding&, const MacOSComputerProgramWindowBinding&) = default;
};

// The binding of the running native call; none outside bound calls.
inline constexpr foundation::TaskLocal<MacOSComputerProgramWindowBinding> currentProgramWindowBinding;

using ProcessIdentityReader = std::function<std::expected<platform::ProcessInstanceIdentity, platform::ProcessIdentityReadFailure>(
    std::int32_t processID)>;

// Whether a window owned by `processID` may be acted on under `binding`: any window but the bound one, and
// the bound one only while its owner is the same process instance.
bool programWindowBindingAllowsOwner(const std::optional<MacOSComputerProgramWindowBinding>& binding, std::uint32_t windowID,
                                     std::int32_t processID, const ProcessIdentityReader& readIdentity);

}  // namespace wayfern
