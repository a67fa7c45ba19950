#pragma once
// The provider's broker mode: the settings from the process environment, then the broker until it
// fails (the parent's exit ends the process from inside).
#include <expected>

#include "browser_provider/broker/broker_server.hpp"
#include "platform/environment.hpp"

namespace browser_provider {

std::expected<void, BrowserProgramFailure> runBrowserConnectionBroker(const platform::Environment& environment,
                                                                      BrokerOutputs outputs);

}  // namespace browser_provider
