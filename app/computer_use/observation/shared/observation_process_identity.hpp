#pragma once
// How the action observation reads which process instance runs under an id now: the kernel's in the
// application (platform::readProcessInstanceIdentity), a table of the test's on the simulated desktop.
#include <cstdint>
#include <expected>
#include <functional>

#include "platform/process_instance_identity.hpp"

namespace wayfern {

using ObservationProcessIdentityReader =
    std::function<std::expected<platform::ProcessInstanceIdentity, platform::ProcessIdentityReadFailure>(std::int32_t)>;

}  // namespace wayfern
