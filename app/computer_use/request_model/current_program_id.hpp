#pragma once
// The computer program whose native calls the current task serves: bound by the computer program
// tool around each program run; empty outside every run.
#include "foundation/concurrency/task_local.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

inline constexpr foundation::TaskLocal<foundation::Uuid> currentProgramID;

}  // namespace wayfern
