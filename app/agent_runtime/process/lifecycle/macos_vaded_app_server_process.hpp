#pragma once
// The object that owns one app-server child at a time: it starts it (verified package, claimed home,
// version probe, pre-launch preparation, relay, session migration, launch, initialize exchange, client),
// supervises it, and stops it and its helpers in a fixed order. Every way a running runtime ends (a stop,
// the child exiting, the relay exiting, the client disconnecting) goes through one clean-up, which
// releases the runtime home only once the child has really exited.
//
// An actor: its state lives on its strand. Callbacks from other threads (child exit, client disconnect,
// relay exit) hold the object weakly and do nothing once it is gone. A start in progress is tracked by
// an attempt identifier; a stop or an exit that arrives meanwhile invalidates it (and stops a version
// probe under way at once), waits until the start has failed, and then does its own clean-up. Every
// way out of a start, an exception included, runs that clean-up.
//
// The slow steps never hold the strand: the package check, the session migration and the initialize
// exchange run on the blocking executor and are awaited; the version probe and the waits for the child
// are awaits on the clock and the child's descriptors. Create it with `create` and keep the shared
// pointer.
#include <chrono>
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

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include "app/agent_runtime/client/macos_vaded_app_server_client.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "app/agent_runtime/process/home/macos_vaded_app_server_ownership.hpp"
#include "app/agent_runtime/process/launch/macos_vaded_app_server_process_configuration.hpp"
#include "app/agent_runtime/process/launch/macos_vaded_app_server_version_probe.hpp"
#include "app/agent_runtime/process/migration/macos_vaded_compaction_metadata_migration.hpp"
#include "app/agent_runtime/process/launch/vaded_app_server_command_line.hpp"
#include "app/agent_runtime/process/lifecycle/owned_browser_services.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_lifecycle_registry.hpp"
#include "app/agent_runtime/process/package/vaded_runtime_package_verifier.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "platform/child_process.hpp"

namespace wayfern {

class CompanionPreparationTask;

// The processor architecture this application is built for: the package it runs.
VadedAppServerArchitecture applicationArchitecture();

class MacOSVadedAppServerProcess final : public foundation::Actor,
                                         public std::enable_shared_from_this<MacOSVadedAppServerProcess> {
 public:
  // Run once in a task after the first `ready` of a launch; a stop cancels it.
  using BrowserRegistrationAction = std::function<boost::asio::awaitable<void>()>;

  // What the Linux form of the package check and the waits need besides the configuration.
  struct Environment {
    MacOSVadedCodeSignatureValidator signatureValidator;
    VadedRuntimeBuildExpectations buildExpectations;
    foundation::Clock* clock = nullptr;  // required; outlives the object
    foundation::BlockingExecutor* blockingExecutor = nullptr;  // required; outlives the object
    VadedAppServerArchitecture architecture = applicationArchitecture();
    MacOSProcessIdentityInspector inspector;
    // The owned browser runtime's check and services, composed above this library; none: the runtime
    // runs without the owned browser whatever the configuration's resource folder.
    std::shared_ptr<OwnedBrowserServices> ownedBrowserServices = nullptr;
  };

  // Starts nothing and opens no file. The configuration must have a locator (a programming error
  // otherwise); the relay supervisor is built here when the configuration has one.
  static std::shared_ptr<MacOSVadedAppServerProcess> create(const boost::asio::any_io_executor& executor,
                                                            MacOSVadedAppServerProcessConfiguration configuration,
                                                            Environment environment);
  ~MacOSVadedAppServerProcess();

  // How long a start waits for the end of the run before it: longer than that end's clean-up takes with
  // the default termination time-out (SIGTERM, then SIGKILL, 5 s each) and the relay's own stop.
  static constexpr std::chrono::seconds kPreviousCleanupWaitLimit{15};

  // From `stopped` or `failed` to `ready`; the launched child's identity, or the failure that ended the
  // start (the state is then `failed` with it). While the end of the run before is under way (a stop,
  // an exit's handling or its clean-up, or a child that has ended unnoticed so far) it first waits for
  // that end, up to `kPreviousCleanupWaitLimit` on the clock, and fails with `previousCleanupTimedOut`,
  // changing nothing, when it does not come. Fails with `alreadyRunning`, changing nothing, while a
  // child runs or another start is under way.
  boost::asio::awaitable<std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure>> start(
      BrowserRegistrationAction browserRegistration);

  // Ends the runtime: `stopped`, or `failed` with the clean-up's failure, which is also returned. A
  // child that survives SIGTERM and SIGKILL gives `terminationTimedOut` and keeps the home locked.
  boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> stop();

  // The lifecycle state now.
  boost::asio::awaitable<VadedAppServerLifecycleState> state();
  // The event queue of the connected client while the state is `ready`; nothing otherwise.
  boost::asio::awaitable<std::shared_ptr<MacOSVadedClientEventQueue>> eventQueue();
  // Sends a request through the client and waits for its answer; `notConnected` unless the state is
  // `ready`. Cancelling the caller cancels the request at the client.
  boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> sendRequest(
      std::string method, VadedEncodedParams params, std::optional<VadedRequestOriginID> originID);

  // Answers a server request; `notConnected` unless the state is `ready`.
  boost::asio::awaitable<std::expected<void, VadedClientFailure>> respond(VadedRequestID id, VadedJSONValue result);
  // Answers a server request with an error; an empty message is refused. A failed write ends the connection.
  boost::asio::awaitable<std::expected<void, VadedClientFailure>> respondWithError(VadedRequestID id, std::int64_t code,
                                                                                  std::string message,
                                                                                  std::optional<VadedJSONValue> data);

  // The observer receives the current state at once, then every later one.
  boost::asio::awaitable<void> addLifecycleObserver(VadedAppServerLifecycleContinuation continuation,
                                                    foundation::Uuid observerID);
  boost::asio::awaitable<void> removeLifecycleObserver(foundation::Uuid observerID);

  // Fixed at creation, so readable from any thread.
  const MacOSVadedAppServerProcessConfiguration& configuration() const noexcept { return configuration_; }

  // Prepares the owned browser's source for the companion's window inside the running runtime: resolves
  // the window, runs the provider's companion preflight and hands the answer to the turn-source service.
  // Answers a status object and never fails: every problem is a diagnosis with "decisionRequired" true.
  boost::asio::awaitable<VadedJSONValue> prepareCompanionBrowser(AgentCompanionSubmissionSource source);
  // Cancels the preparations of one companion activation and drops its prepared answers.
  boost::asio::awaitable<void> cancelCompanionPreparations(CompanionActivationID activationID);
  // Stores an answer prepared elsewhere for the companion's source; does nothing while the owned
  // browser is missing or stopping.
  boost::asio::awaitable<void> registerPreparedCompanionSource(AgentCompanionSubmissionSource source,
                                                               VadedJSONValue payload);

 private:
  struct ConstructionToken {};

 public:
  MacOSVadedAppServerProcess(ConstructionToken, const boost::asio::any_io_executor& executor,
                             MacOSVadedAppServerProcessConfiguration configuration, Environment environment);

 private:
  using Failure = VadedAppServerFailure;
  using StartResult = std::expected<VadedAppServerProcessIdentity, Failure>;
  using CleanupOutcome = foundation::SharedOutcome<std::optional<Failure>>;
  // What verifying the owned browser's runtime artifacts gave: nothing to verify, the artifacts, or why
  // they are unusable.
  using OwnedBrowserArtifactOutcome = std::optional<OwnedBrowserArtifactVerification>;
  using StopOutcome = foundation::SharedOutcome<bool>;
  // One running companion preparation, kept so that it can be cancelled.
  struct CompanionPreparationChild {
    foundation::Uuid runtimeGeneration;
    AgentBrowserTurnSource source;
    std::shared_ptr<CompanionPreparationTask> task;
  };
  // The owned browser runtime of the current run.
  struct OwnedBrowserState {
    // The artifacts' check of the start under way, beside the package, the probe, the catalog and the migration.
    std::optional<foundation::OwnedTask<OwnedBrowserArtifactOutcome>> artifactCheck;
    // The services of the current generation; its runtime is prepared once it has a generation.
    std::shared_ptr<OwnedBrowserGeneration> services;
    std::vector<std::string> overrides;
    VadedAppServerEnvironment environment;
    VadedAppServerEnvironment sessionEnvironment;  // added to the runtime's launch only
    std::optional<Failure> shutdownFailure;
    std::shared_ptr<StopOutcome> stopTask;
    // From the launch of a runtime with the owned browser until its browser processes are known to be gone.
    bool descendantTerminationUnverified = false;
    bool receiptLostAfterExit = false;
    std::map<foundation::Uuid, CompanionPreparationChild> companionPreparations;
  };

  // Start-up (on the strand).
  boost::asio::awaitable<StartResult> startOnStrand(BrowserRegistrationAction browserRegistration);
  // False when the end under way did not finish by `deadline`.
  boost::asio::awaitable<bool> awaitPreviousEnd(foundation::Clock::TimePoint deadline);
  bool previousEndIsUnderWay();
  boost::asio::awaitable<StartResult> runStartupSteps(foundation::Uuid attempt,
                                                      BrowserRegistrationAction browserRegistration);
  boost::asio::awaitable<StartResult> failStartup(Failure failure);
  std::expected<void, Failure> validateStartupAttempt(const foundation::Uuid& attempt,
                                                      const std::optional<VadedAppServerProcessIdentity>& identity);
  boost::asio::awaitable<void> invalidateAndWaitForStartup();
  void finishStartupAttempt();
  std::expected<void, Failure> createVadedHome() const;
  boost::asio::awaitable<std::expected<MacOSVadedAppServerVerifiedBundle, Failure>> verifyPackage();
  boost::asio::awaitable<std::expected<void, Failure>> startResponsesRelay();
  boost::asio::awaitable<OwnedBrowserArtifactOutcome> verifyOwnedBrowserArtifacts();
  // The outcome of the check begun at the claim; nothing when it ended without one.
  boost::asio::awaitable<OwnedBrowserArtifactOutcome> joinOwnedBrowserArtifactCheck();
  // A failing start cancels a check still under way and waits for its end.
  boost::asio::awaitable<void> endOwnedBrowserArtifactCheck();
  boost::asio::awaitable<std::expected<void, Failure>> prepareOwnedBrowser(OwnedBrowserArtifactOutcome artifacts,
                                                                           foundation::Uuid attempt);
  boost::asio::awaitable<std::expected<void, Failure>> startOwnedBrowserServices(
      std::shared_ptr<const OwnedBrowserVerifiedArtifacts> artifacts);
  std::expected<VadedAppServerProcessIdentity, Failure> launch(const MacOSVadedAppServerVerifiedBundle& bundle,
                                                               const std::string& runtimeVersion);
  std::expected<void, Failure> watchChild(std::int32_t processIdentifier);
  boost::asio::awaitable<std::expected<void, Failure>> attachClient(const VadedAppServerProcessIdentity& identity);
  boost::asio::awaitable<std::expected<void, Failure>> trustOwnedBrowserStopHook();

  // Supervision (on the strand).
  boost::asio::awaitable<std::expected<void, Failure>> stopOnStrand();
  boost::asio::awaitable<void> handleProcessExit(std::int32_t processIdentifier, std::int32_t status);
  boost::asio::awaitable<void> handleRelayExit(std::int32_t status, foundation::Uuid epoch);
  boost::asio::awaitable<void> handleClientDisconnect(std::int32_t processIdentifier, VadedClientFailure failure);
  // Every stop and end handler leaves through here; the last one out wakes the starts waiting for it.
  void finishLifecycleEnd();
  bool isCurrentChild(std::int32_t processIdentifier) const;
  boost::asio::awaitable<std::optional<Failure>> runCleanup();
  boost::asio::awaitable<std::optional<Failure>> performCleanup();
  boost::asio::awaitable<bool> stopHelpers();
  // The clean-up's owned-browser steps before the child is ended: the lifecycle failure, if any.
  boost::asio::awaitable<std::optional<Failure>> finishOwnedBrowserProcesses();
  boost::asio::awaitable<bool> stopOwnedBrowser();
  boost::asio::awaitable<bool> performOwnedBrowserStop();

  // Companion preparations (on the strand).
  boost::asio::awaitable<VadedJSONValue> prepareCompanionBrowserOnStrand(AgentCompanionSubmissionSource source);
  void cancelCompanionPreparationsOnStrand(const CompanionActivationID& activationID);
  void registerPreparedCompanionSourceOnStrand(const AgentCompanionSubmissionSource& source,
                                               const VadedJSONValue& payload);
  boost::asio::awaitable<void> cancelAllCompanionPreparations();
  boost::asio::awaitable<bool> terminateChild();
  boost::asio::awaitable<bool> waitForExit(std::chrono::milliseconds timeout);
  bool childIsRunning();
  void releaseProcessResources();
  std::optional<VadedAppServerProcessIdentity> currentProcessIdentity() const;
  void publishLifecycleState(VadedAppServerLifecycleState state);

  const MacOSVadedAppServerProcessConfiguration configuration_;
  const MacOSVadedAppServerBundleVerifier verifier_;
  const MacOSVadedAppServerVersionProbe versionProbe_;
  MacOSVadedCompactionMetadataMigration historyMigration_;
  foundation::Clock& clock_;
  foundation::BlockingExecutor& blockingExecutor_;
  const VadedAppServerArchitecture architecture_;
  std::optional<foundation::OwnedTask<void>> browserRegistrationTask_;
  int lifecycleFinishers_ = 0;
  foundation::Uuid lifecycleEpoch_;
  std::optional<foundation::Uuid> startupAttempt_;
  bool startupInvalidated_ = false;
  // Requested when the current start is to fail: a stop or an exit came, or its caller gave up.
  std::stop_source startupStop_{std::nostopstate};
  std::vector<std::shared_ptr<foundation::OneShot<bool>>> startupWaiters_;
  // Starts waiting for the end of the run before them.
  std::vector<std::shared_ptr<foundation::OneShot<bool>>> endWaiters_;
  std::shared_ptr<CleanupOutcome> cleanupTask_;
  std::optional<platform::ChildProcess> process_;
  // Watch the child's end and drain its standard error; each owns a duplicate of its descriptor.
  std::shared_ptr<boost::asio::posix::stream_descriptor> childExitWatch_;
  std::shared_ptr<boost::asio::posix::stream_descriptor> standardErrorDrain_;
  std::shared_ptr<MacOSVadedAppServerClient> client_;
  std::shared_ptr<VadedResponsesRelay> responsesRelay_;
  std::optional<std::string> responsesRelayProviderBaseURL_;
  const std::shared_ptr<OwnedBrowserServices> ownedBrowserServices_;
  OwnedBrowserState ownedBrowser_;
  MacOSVadedAppServerOwnership ownership_;
  std::shared_ptr<VadedAppServerLifecycleRegistry> lifecycle_;
};

}  // namespace wayfern
