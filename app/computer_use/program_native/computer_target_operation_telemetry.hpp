#pragma once
// The analytics event "computer_target_operation", logged after every bound native call outside the debug
// scope: the method, its outcome and duration, and the target application when its process instance did
// not change before the call.
#include <cstdint>
#include <optional>
#include <string>

#include "app/computer_use/native_service/computer_tool_call_scope.hpp"
#include "foundation/concurrency/continuous_clock.hpp"

namespace wayfern {

void logComputerTargetOperation(const ComputerToolCallScope& scope, const std::string& method, bool succeeded,
                                foundation::ContinuousClock::duration duration, std::int32_t targetProcessID,
                                const std::optional<std::string>& bundleIdentifier, const std::optional<std::string>& name);

}  // namespace wayfern
