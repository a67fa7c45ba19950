#pragma once
// Source-target resolution as the provider runs it: the turn source from the application's socket (its
// peer proven against the package's manifest) or, in development builds, from window bindings; the native
// Chrome window and the bindings checked against the X server of DISPLAY; native-host ancestry from /proc.
#include <memory>

#include "browser_provider/entry/provider_environment.hpp"
#include "browser_provider/service/source_target/source_target_resolution.hpp"

namespace wayfern {
class ExecutableIdentityCheck;
}

namespace browser_provider {

// `applicationCheck` proves the turn-source peer; without one every peer is refused. The X server is
// opened at the first question that needs it and kept; one that cannot be reached is tried again later.
std::shared_ptr<BrowserSourceTargetResolution> makeSourceTargetResolution(
    const BrowserServiceSettings& settings, std::shared_ptr<const wayfern::ExecutableIdentityCheck> applicationCheck,
    platform::Environment environment);

}  // namespace browser_provider
