#pragma once
// What the app-server process needs of the owned browser runtime: the check of its files in the package,
// and the services of one runtime generation (its directory, warm-up, process-lifecycle and turn-source
// sockets, connection broker, Stop-hook trust and the companion preflight). The browser integration
// implements them above this library; the composition hands them to the process in its configuration.
// The process keeps the order of the steps, the retry and the single-flight stop; each call here is one
// step and never throws.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/shared_values/agent_browser_turn_source.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class AgentBrowserTurnSourceResolving;
class MacOSVadedAppServerClient;

// The verified runtime files; only their implementation reads them.
class OwnedBrowserVerifiedArtifacts {
 public:
  virtual ~OwnedBrowserVerifiedArtifacts() = default;
};

// The artifacts, or the description of why they are unusable.
using OwnedBrowserArtifactVerification =
    std::expected<std::shared_ptr<const OwnedBrowserVerifiedArtifacts>, std::string>;

// A socket the runtime's programs reach the application on, and the nonce they present.
struct OwnedBrowserEndpoint {
  std::string socketPath;
  std::string nonce;
};

// What a started generation gives the launch.
struct OwnedBrowserLaunchValues {
  std::vector<std::string> configurationOverrides;       // "key=value", each passed after "-c", in order
  std::map<std::string, std::string> brokerEnvironment;  // the broker's entries and the lifecycle nonce
  // The person's display and session: the runtime's own environment is closed, and its tool server takes
  // them from it by name. For the runtime's launch only.
  std::map<std::string, std::string> sessionEnvironment;
  OwnedBrowserEndpoint processLifecycle;
  OwnedBrowserEndpoint turnSource;
};

// How the registered browser processes ended when the runtime's descendants were closed.
struct OwnedBrowserProcessesClosure {
  bool descendantsEnded = false;
  bool receiptLostAfterExit = false;  // they ended, but some closure receipt never came
  std::optional<std::string> reason;  // the closure's failure code with its description
};

// The two steps of a companion preparation's child, bound to the services of the generation that made
// them: they keep working on those services whatever happens to the generation object meanwhile.
struct OwnedBrowserCompanionChildSteps {
  // The source window as the JSON bytes of its evidence, or the description of the failure.
  std::function<boost::asio::awaitable<std::expected<std::string, std::string>>(AgentBrowserTurnSource,
                                                                                std::stop_token)>
      resolveSourceWindow;
  // The provider's companion preflight over the evidence with the given environment; always an object
  // with a text "status". Cancelling the caller ends the preflight's child.
  std::function<boost::asio::awaitable<VadedJSONValue>(std::string evidence, std::map<std::string, std::string>)>
      runPreflight;
};

// The services of one runtime generation. Made empty; `start` makes them, and whatever it made before a
// failure stays until the stop steps end it. Called on the process's strand only.
class OwnedBrowserGeneration {
 public:
  virtual ~OwnedBrowserGeneration() = default;

  // The generation directory, warm-up, lifecycle and turn-source services, broker (started without
  // waiting for it) and the launch values. Failure: the code of the failed step ("processLifecycleStartup."
  // and its description, "sourceStartup.", "brokerGenerationMismatch", a launch failure's code).
  virtual boost::asio::awaitable<std::expected<OwnedBrowserLaunchValues, std::string>> start() = 0;

  // The generation, once its directory is made.
  virtual std::optional<foundation::Uuid> generation() const = 0;
  // Makes the Stop hook of this generation trusted by the runtime through its client; the failure's text.
  virtual boost::asio::awaitable<std::expected<void, std::string>> trustStopHook(MacOSVadedAppServerClient& client,
                                                                                 std::filesystem::path runtimeHome) = 0;

  // The clean-up's steps before the child is ended: no more broker restarts; whether a lifecycle service
  // is held, and the closure of the processes registered with it.
  virtual boost::asio::awaitable<void> stopBrokerRecovery() = 0;
  virtual bool hasProcessLifecycle() const = 0;
  virtual boost::asio::awaitable<OwnedBrowserProcessesClosure> closeRegisteredProcesses() = 0;

  // The stop's steps, each one doing nothing when its service is not held.
  virtual boost::asio::awaitable<void> endWarmup() = 0;
  // Ends the broker's child and closes its listener, then drops it; the broker's failure description.
  virtual boost::asio::awaitable<std::expected<void, std::string>> shutDownBroker() = 0;
  virtual boost::asio::awaitable<void> stopTurnSource() = 0;
  // Stops the lifecycle service; `releaseProcessLifecycle` drops it.
  virtual boost::asio::awaitable<void> stopProcessLifecycle() = 0;
  virtual void releaseProcessLifecycle() = 0;
  // Removes the generation directory while it is still the one made; a failure is ignored.
  virtual void removeGenerationDirectory() = 0;

  // The turn-source service's preparations; each does nothing, or gives nothing, without the service.
  virtual bool hasTurnSource() const = 0;
  virtual std::optional<foundation::Uuid> beginPreparation(const AgentBrowserTurnSource& source) = 0;
  virtual void completePreparation(const AgentBrowserTurnSource& source, const foundation::Uuid& id,
                                   std::string payload) = 0;
  virtual void discardPreparation(const AgentBrowserTurnSource& source, const foundation::Uuid& id) = 0;
  virtual void discardPreparations(const std::string& activationID) = 0;
  // Checks a preflight answer against the source and stores it (or a diagnosis) as the result.
  virtual boost::asio::awaitable<VadedJSONValue> prepareCompanionSource(AgentBrowserTurnSource source,
                                                                        foundation::Uuid id,
                                                                        VadedJSONValue preflightAnswer) = 0;
  virtual OwnedBrowserCompanionChildSteps companionChildSteps() = 0;
};

class OwnedBrowserServices {
 public:
  virtual ~OwnedBrowserServices() = default;

  // Checks the owned runtime under the package's resource folder; runs off the caller's strand.
  virtual boost::asio::awaitable<OwnedBrowserArtifactVerification> verifyArtifacts(
      std::filesystem::path resourceRoot) = 0;
  // The services of a new generation over the artifacts, whose turn-source service answers through
  // `resolver`. Starts nothing.
  virtual std::shared_ptr<OwnedBrowserGeneration> makeGeneration(
      std::shared_ptr<const OwnedBrowserVerifiedArtifacts> artifacts,
      std::shared_ptr<AgentBrowserTurnSourceResolving> resolver) = 0;
};

}  // namespace wayfern
