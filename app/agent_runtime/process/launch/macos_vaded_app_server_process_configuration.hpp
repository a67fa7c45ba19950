#pragma once
// The app-server's launch configuration, filled once by the composition root and never changed.
// Limits, capacities and time-outs are fixed by our own code, so a value out of range is a programming
// error: building the configuration stops the application with a message naming the field.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/shared_values/agent_browser_turn_source_resolving.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_responses_relay.hpp"
#include "app/agent_runtime/process/package/vaded_runtime_package_locator.hpp"

namespace wayfern {

// Work that must be done before every launch (as composed: writing the agent model catalog file).
using VadedPrelaunchPreparation = std::function<boost::asio::awaitable<std::expected<void, VadedAppServerFailure>>()>;
// Builds the responses relay's supervisor once, for the process object, given the relay's recovery
// media directory. The relay's own settings are bound into it by the composition root.
using VadedResponsesRelayFactory =
    std::function<std::shared_ptr<VadedResponsesRelay>(const std::filesystem::path& recoveryMediaDirectory)>;

class MacOSVadedAppServerProcessConfiguration {
 public:
  // A record: the field values; the defaults are the ones the application runs with.
  struct Fields {
    std::optional<MacOSVadedAppServerBundleLocator> locator;  // required by the process object
    std::filesystem::path vadedHomeURL;  // absolute; the runtime home (VADED_HOME)
    std::int32_t handshakeTimeoutMilliseconds = 10'000;
    std::int32_t terminationTimeoutMilliseconds = 5'000;
    std::int64_t maximumHandshakeLineByteCount = 65'536;
    std::int64_t maximumHandshakeJSONDepth = 32;
    std::int64_t maximumHandshakeJSONNodeCount = 2'048;
    std::int64_t maximumClientLineByteCount = 134'217'728;
    std::int64_t maximumClientJSONDepth = 128;
    std::int64_t maximumClientJSONNodeCount = 1'048'576;
    std::int64_t clientEventCapacity = 20'000;
    std::int64_t maximumPendingRequestCount = 4'096;
    std::vector<std::string> sessionConfigOverrides;  // passed as "-c" options, in order; none empty
    std::optional<std::filesystem::path> ownedBrowserResourceRootURL;
    // Answers the owned browser's programs which companion window a turn came from; none: no answers.
    std::shared_ptr<AgentBrowserTurnSourceResolving> browserTurnSourceResolver;
    VadedResponsesRelayFactory responsesRelay;  // empty: no relay serves the runtime
    VadedPrelaunchPreparation prelaunchPreparation;  // empty: nothing to prepare
  };

  // Aborts when the home is not absolute, a limit or capacity is below 1, a time-out is negative or
  // an override is empty.
  explicit MacOSVadedAppServerProcessConfiguration(Fields fields);

  const Fields& fields() const noexcept { return fields_; }

 private:
  Fields fields_;
};

}  // namespace wayfern
