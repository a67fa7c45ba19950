#pragma once
// The helper's command line: the mode, then exactly four name/value pairs, each name once: the path
// (`--root` for deliver-session, `--socket` otherwise), `--generation`, `--trust` and `--timeout-ms`. The
// nonce comes from CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE in process-guard mode and from
// CORVANE_TALVO_LIFECYCLE_NONCE in the others; the helper reads no other variable.
//
// "argumentsInvalid": no arguments, another mode, a count other than nine, a name given twice.
// "configurationInvalid": another set of names, or a path, generation, trust, time-out or nonce that does
// not pass its rule.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "libs/lifecycle_protocol/lifecycle_failure.hpp"
#include "lifecycle_helper/configuration/configuration.hpp"

namespace lifecycle_helper {

// The value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// `arguments` without the program's path.
lifecycle_protocol::Result<Configuration> parseConfiguration(std::span<const std::string_view> arguments,
                                                             const EnvironmentLookup& environment);

// A path the helper accepts: absolute, one a socket address can name (foundation::canAddressUnixSocket:
// any length, its file name short enough), no NUL, no trailing "/", no "//", no "." or ".." component.
bool isAcceptedHelperPath(std::string_view path);

}  // namespace lifecycle_helper
