#pragma once
// The services of one owned browser runtime generation, made one step at a time by `start` and ended one
// step at a time by the app-server process's stop. Strand-confined like the process that holds it; what a
// companion preparation's child uses is bound to the services themselves, not to this object.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/browser_integration/owned_runtime/launch/macos_owned_browser_runtime_launch.hpp"
#include "app/browser_integration/owned_runtime/services/owned_browser_runtime_services.hpp"
#include "app/browser_integration/owned_runtime/warm_up/macos_owned_browser_node_warmup.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class MacOSBrowserTurnSourceService;
class MacOSOwnedBrowserBrokerProcess;
class MacOSOwnedBrowserProcessLifecycleService;

// The verified files of the package's owned runtime.
struct VerifiedOwnedBrowserRuntime final : OwnedBrowserVerifiedArtifacts {
  explicit VerifiedOwnedBrowserRuntime(MacOSOwnedBrowserRuntimeArtifacts verified) : artifacts(std::move(verified)) {}
  MacOSOwnedBrowserRuntimeArtifacts artifacts;
};

class OwnedBrowserGenerationServices final : public OwnedBrowserGeneration {
 public:
  // How long the warm-up may run.
  static constexpr std::chrono::seconds kWarmupTimeout{3};
  // How long one companion preflight may run.
  static constexpr std::chrono::seconds kPreflightTimeout{10};

  OwnedBrowserGenerationServices(std::shared_ptr<const OwnedBrowserRuntimeServicesDependencies> dependencies,
                                 std::shared_ptr<const VerifiedOwnedBrowserRuntime> artifacts,
                                 std::shared_ptr<AgentBrowserTurnSourceResolving> resolver);
  ~OwnedBrowserGenerationServices() override;

  boost::asio::awaitable<std::expected<OwnedBrowserLaunchValues, std::string>> start() override;
  std::optional<foundation::Uuid> generation() const override;
  boost::asio::awaitable<std::expected<void, std::string>> trustStopHook(MacOSVadedAppServerClient& client,
                                                                         std::filesystem::path runtimeHome) override;

  boost::asio::awaitable<void> stopBrokerRecovery() override;
  bool hasProcessLifecycle() const override { return lifecycle_ != nullptr; }
  boost::asio::awaitable<OwnedBrowserProcessesClosure> closeRegisteredProcesses() override;

  boost::asio::awaitable<void> endWarmup() override;
  boost::asio::awaitable<std::expected<void, std::string>> shutDownBroker() override;
  boost::asio::awaitable<void> stopTurnSource() override;
  boost::asio::awaitable<void> stopProcessLifecycle() override;
  void releaseProcessLifecycle() override;
  void removeGenerationDirectory() override;

  bool hasTurnSource() const override { return source_ != nullptr; }
  std::optional<foundation::Uuid> beginPreparation(const AgentBrowserTurnSource& source) override;
  void completePreparation(const AgentBrowserTurnSource& source, const foundation::Uuid& id,
                           std::string payload) override;
  void discardPreparation(const AgentBrowserTurnSource& source, const foundation::Uuid& id) override;
  void discardPreparations(const std::string& activationID) override;
  boost::asio::awaitable<VadedJSONValue> prepareCompanionSource(AgentBrowserTurnSource source, foundation::Uuid id,
                                                                VadedJSONValue preflightAnswer) override;
  OwnedBrowserCompanionChildSteps companionChildSteps() override;

 private:
  std::expected<OwnedBrowserEndpoint, std::string> startProcessLifecycle();
  std::expected<OwnedBrowserEndpoint, std::string> startTurnSource();
  void startBroker();
  // The person's display and session, by name, from the application's environment.
  std::map<std::string, std::string> sessionVariables() const;
  // What the companion preflight adds to the generation's entries.
  std::map<std::string, std::string> preflightJudgingEnvironment() const;

  const std::shared_ptr<const OwnedBrowserRuntimeServicesDependencies> dependencies_;
  const std::shared_ptr<const VerifiedOwnedBrowserRuntime> artifacts_;
  const std::shared_ptr<AgentBrowserTurnSourceResolving> resolver_;
  std::optional<MacOSOwnedBrowserRuntimeLaunch> launch_;
  std::optional<foundation::OwnedTask<MacOSOwnedBrowserNodeWarmup::Outcome>> warmup_;
  std::shared_ptr<MacOSOwnedBrowserProcessLifecycleService> lifecycle_;
  std::shared_ptr<MacOSBrowserTurnSourceService> source_;
  std::shared_ptr<MacOSOwnedBrowserBrokerProcess> broker_;
};

}  // namespace wayfern
