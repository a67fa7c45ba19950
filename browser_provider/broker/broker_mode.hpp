#pragma once
// The provider's broker mode: the settings from the process environment, the host connections of the
// hosts published for this user (checked against our signed manifest), the maintenance that keeps them
// in step, then the broker until it fails (the parent's exit ends the process from inside).
#include <expected>

#include "browser_provider/broker/broker_server.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "platform/environment.hpp"

namespace browser_provider {

// `identityCheck`: our package's manifest and key, which every native host must be listed in.
std::expected<void, BrowserProgramFailure> runBrowserConnectionBroker(
    const platform::Environment& environment, BrokerOutputs outputs,
    const wayfern::ExecutableIdentityCheck& identityCheck);

}  // namespace browser_provider
