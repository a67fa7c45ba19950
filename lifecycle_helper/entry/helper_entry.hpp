#pragma once
// The helper's spine: ignores SIGPIPE for the whole process, parses the invocation, runs the mode and
// turns every failure that reaches it into the failure line and exit status 74. Returns 0 when
// process-guard or a delivery ends in order; serve mode ends the process itself.
#include <span>
#include <string_view>

#include "lifecycle_helper/configuration/configuration_parsing.hpp"
#include "lifecycle_helper/sockets/code_identity.hpp"

namespace lifecycle_helper {

// `arguments` without the program's path; `codeIdentity`: the manifest and key the peers are checked by.
int runLifecycleHelper(std::span<const std::string_view> arguments, const EnvironmentLookup& environment,
                       const CodeIdentitySource& codeIdentity);

}  // namespace lifecycle_helper
