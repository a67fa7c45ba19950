#pragma once
// AppModel: the application's one model. It holds every composed service for the application's
// lifetime and the state the windows show (phase, agent runtime, permissions, global shortcut), starts everything in
// a fixed order, owns the agent runtime's lifecycle (start, watch, one automatic restart, waiting out a
// runtime home held elsewhere, stop) and prepares for termination.
//
// An actor: its strand is the application's main context. Every task it starts holds it weakly and
// ends without effect once it is gone; observers are called on the strand. The services that live on
// the GTK main context are held here too, but only that context reads them or lets them go.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_lifecycle_state.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_lifecycle_stream.hpp"
#include "app/home_settings/settings_presentation/wayfern_settings_presentation_model.hpp"
#include "app/runtime_composition/agent_runtime_launch_state.hpp"
#include "app/shell/model/agent_runtime_launch_state_observation.hpp"
#include "app/shell/model/app_model_services.hpp"
#include "app/shell/model/model_task.hpp"
#include "app/shell/model/window_activation_refresh_throttle.hpp"
#include "app/shared_values/system_permission.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/observer_list.hpp"

namespace wayfern {

enum class AppPhase { launching, ready };

class AppModel final : public foundation::Actor, public std::enable_shared_from_this<AppModel> {
  struct ConstructionToken {};

 public:
  using RuntimeHomeOwnershipCheck = AppModelServices::RuntimeHomeOwnershipCheck;
  using RuntimeHomeReleaseWatch = AppModelServices::RuntimeHomeReleaseWatch;
  using LaunchStateObserver = std::function<void(const AgentRuntimeLaunchState&)>;
  // What a request to recover the runtime runs (the recovery view's retry while the runtime accepts no
  // work): the user's restart, awaited, if the model still exists. It holds the model weakly.
  using RecoveryRequestHandler = std::function<boost::asio::awaitable<void>()>;

  static constexpr auto kOwnershipPollInterval = std::chrono::milliseconds(200);
  static constexpr auto kWindowActivationRefreshInterval = std::chrono::seconds(2);

  using Services = AppModelServices;
  using MainContextServices = AppModelMainContextServices;

  struct Environment {
    foundation::Clock* clock = nullptr;                       // required; outlives the model
    foundation::BlockingExecutor* blockingExecutor = nullptr;  // required; outlives the model
    // Told once each time the launch state newly becomes failed.
    std::function<void(const VadedAppServerFailure&)> reportAgentRuntimeFailure;
  };

  // `mainStrand` is the strand the settings presentation model runs on: the model shares it.
  static std::shared_ptr<AppModel> create(const boost::asio::any_io_executor& mainStrand, Services services,
                                          Environment environment, MainContextServices mainContext = {});
  AppModel(ConstructionToken, const boost::asio::any_io_executor& mainStrand, Services services,
           Environment environment, MainContextServices mainContext);

  // The launch sequence, once: the phase becomes ready before any service starts.
  boost::asio::awaitable<void> start();
  // Marks the model terminating and cancels a pending restart; safe to repeat.
  boost::asio::awaitable<void> prepareForTermination();
  // Stops the runtime; the stop's failure, if any (also kept as the launch state).
  boost::asio::awaitable<std::optional<VadedAppServerFailure>> stopAgentRuntime();

  // The user's restart: from failed, notStarted or stopped, a recovery start, waited for.
  boost::asio::awaitable<void> startAgentRuntimeIfIdle();
  // The account's resume: notStarted starts, failed and stopped recover; nothing otherwise.
  boost::asio::awaitable<void> resumeAgentRuntimeIfNeeded();
  // A window became key: a throttled refresh of a signed-in account. Without an account service, or
  // while a refresh runs, the admission is spent and nothing is refreshed.
  boost::asio::awaitable<void> refreshCorvaneAccountOnWindowActivation();

  // URLs the application was asked to open, in their order: while a sign-in runs each goes to the native
  // sign-in, which takes only its own callback link; otherwise, or without an account, it is dropped.
  // Returns once each has been handled.
  boost::asio::awaitable<void> openURLs(std::vector<std::string> urls);

  // The handler the latest runtime start installed; none before the first start.
  boost::asio::awaitable<RecoveryRequestHandler> recoveryRequestHandler();
  // The account and catalog observation the start began; each waits for its tasks' end. The catalog
  // stops first, after the agent runtime.
  boost::asio::awaitable<void> stopCorvaneModelCatalog();
  // The termination's wait for an office tools preparation still under way (after `prepareForTermination`).
  boost::asio::awaitable<void> stopOfficeTools();
  boost::asio::awaitable<void> stopCorvaneAccountObservation();
  // The mirrored states; observers are called on the strand with the current state at once, then with
  // every different one.
  boost::asio::awaitable<CorvaneAccountState> corvaneAccountState();
  boost::asio::awaitable<CorvaneModelCatalogState> corvaneModelCatalogState();
  boost::asio::awaitable<void> observeCorvaneAccountState(std::function<void(const CorvaneAccountState&)> observer);
  boost::asio::awaitable<void> observeCorvaneModelCatalogState(
      std::function<void(const CorvaneModelCatalogState&)> observer);

  boost::asio::awaitable<AppPhase> phase();
  boost::asio::awaitable<AgentRuntimeLaunchState> agentRuntimeLaunchState();
  boost::asio::awaitable<bool> isPreparingForApplicationTermination();
  // Called on the strand with the current state at once, then with every change, for the model's life.
  boost::asio::awaitable<void> observeAgentRuntimeLaunchState(LaunchStateObserver observer);
  // The same until `observation` is destroyed: then the observer is dropped and the call returns.
  boost::asio::awaitable<void> observeAgentRuntimeLaunchState(LaunchStateObserver observer,
                                                              const AgentRuntimeLaunchStateObservation& observation);
  // The same with a token: once removed, the observer is not called again.
  boost::asio::awaitable<std::uint64_t> addAgentRuntimeLaunchStateObserver(LaunchStateObserver observer);
  boost::asio::awaitable<void> removeAgentRuntimeLaunchStateObserver(std::uint64_t token);
  // For tests: how many launch state observers are registered.
  boost::asio::awaitable<std::size_t> agentRuntimeLaunchStateObserverCount();

  // GTK main context only; none once released.
  const std::shared_ptr<CompanionApplicationLaunch>& companionApplication() const {
    return mainContext_.companionApplication;
  }
  const std::shared_ptr<AgentExtensionSettingsHandle>& agentExtensionSettings() const {
    return mainContext_.agentExtensionSettings;
  }
  const std::shared_ptr<AgentMemorySettingsHandle>& agentMemorySettings() const { return mainContext_.agentMemorySettings; }
  const std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle>& corvaneZurireviBrowserIntegration() const {
    return mainContext_.corvaneZurireviBrowserIntegration;
  }
  // Where the windows read the permissions and the global shortcut's state, and hear of their changes.
  const std::shared_ptr<HomePermissionStore>& systemPermissions() const { return mainContext_.systemPermissions; }
  const std::shared_ptr<CompanionGlobalShortcutStateModel>& globalShortcutState() const {
    return mainContext_.globalShortcutState;
  }
  // At the application's end, on the GTK main context once the model's work has ended: the caller lets
  // them go there, before the model itself goes on its strand.
  MainContextServices releaseMainContextServices() { return std::exchange(mainContext_, {}); }

  // Called on the main context with the effective interface language at once, then with every change.
  boost::asio::awaitable<void> observeEffectiveLanguage(std::function<void(WayfernLanguage)> observer);
  // The global shortcut's choice now (none before the first settings state), then each change.
  boost::asio::awaitable<void> observeGlobalShortcut(std::function<void(std::optional<WayfernGlobalShortcut>)> observer);

  const std::shared_ptr<WayfernSettingsPresentationModel>& settingsPresentation() const {
    return services_.settingsPresentation;
  }
  const std::shared_ptr<WayfernUpdateModel>& updates() const { return services_.updates; }
  const std::shared_ptr<LaunchAtLoginModel>& launchAtLogin() const { return services_.launchAtLogin; }
  const std::optional<MascotAppearanceService>& mascotAppearance() const { return services_.mascotAppearance; }
  const std::shared_ptr<MascotVisibilityPreferenceModel>& mascotVisibility() const { return services_.mascotVisibility; }
  const AgentRuntimeService& agentRuntime() const { return services_.agentRuntime; }
  const std::shared_ptr<ConversationHistoryCatalog>& conversationHistory() const { return services_.conversationHistory; }
  const std::shared_ptr<ConversationHistoryListChanges>& conversationHistoryListChanges() const {
    return services_.conversationHistoryListChanges;
  }
  const CorvaneAccountAccess& corvaneAccounts() const { return services_.account.access; }
  const std::optional<CorvaneAccountWebConfiguration>& corvaneAccountWebConfiguration() const {
    return services_.account.webConfiguration;
  }
  const WayfernSettingsAccess& settings() const { return services_.settings; }
  const CorvaneModelCatalogAccess& corvaneModelCatalog() const { return services_.account.modelCatalog; }

 private:
  // Strand only.
  void launchAgentRuntime(bool recovery);
  void setAgentRuntimeLaunchState(AgentRuntimeLaunchState state);
  bool scheduleAutomaticAgentRuntimeRestart(const VadedAppServerFailure& failure);
  void cancelAutomaticRestart();
  void applyAgentRuntimeLifecycleState(const VadedAppServerLifecycleState& state);
  boost::asio::awaitable<void> observeAgentRuntimeLifecycle(std::shared_ptr<AgentRuntimeBus> bus);
  boost::asio::awaitable<void> cancelAgentRuntimeLifecycleObservation();
  void publish(std::shared_ptr<AgentRuntimeBus> bus, AgentRuntimeWorkAvailability availability);
  void startCorvaneModelCatalog();
  void startCorvaneAccountObservation();
  // Stores the state; a newly failed one is reported first. Observers hear only of a different state.
  void applyObservedCorvaneAccountState(CorvaneAccountState state);
  void applyCorvaneModelCatalogState(CorvaneModelCatalogState state);
  void startCorvaneAccountRefresh(bool onlyWhenSignedIn);

  static boost::asio::awaitable<void> followCorvaneAccountState(std::weak_ptr<AppModel> weak,
                                                                std::shared_ptr<CorvaneAccountService> service);
  static boost::asio::awaitable<void> runCorvaneAccountRefresh(std::weak_ptr<AppModel> weak,
                                                               std::shared_ptr<CorvaneAccountService> service,
                                                               bool onlyWhenSignedIn, std::uint64_t taskID);
  static boost::asio::awaitable<void> followCorvaneModelCatalogState(std::weak_ptr<AppModel> weak,
                                                                     std::shared_ptr<CorvaneModelCatalogService> service);
  static boost::asio::awaitable<void> runCorvaneModelCatalogLoad(std::weak_ptr<AppModel> weak,
                                                                 std::shared_ptr<CorvaneModelCatalogService> service,
                                                                 std::uint64_t taskID);

  static boost::asio::awaitable<void> startSettingsPresentation(std::shared_ptr<WayfernSettingsPresentationModel> presentation);
  static boost::asio::awaitable<void> startUpdates(std::shared_ptr<WayfernUpdateModel> updates);
  static boost::asio::awaitable<void> registerLaunchAtLogin(std::shared_ptr<LaunchAtLoginModel> launchAtLogin);
  static boost::asio::awaitable<void> followGlobalShortcut(
      std::shared_ptr<WayfernSettingsPresentationModel> presentation,
      std::function<void(std::optional<WayfernGlobalShortcut>)> observer);
  static boost::asio::awaitable<void> followEffectiveLanguage(std::shared_ptr<WayfernSettingsPresentationModel> presentation,
                                                              std::function<void(WayfernLanguage)> observer);
  static boost::asio::awaitable<void> runRecoveryRequest(std::weak_ptr<AppModel> weak);
  static boost::asio::awaitable<void> runStartTask(std::weak_ptr<AppModel> weak, std::shared_ptr<AgentRuntimeBus> bus,
                                                   bool recovery, std::uint64_t taskID);
  static boost::asio::awaitable<void> runAutomaticRestart(std::weak_ptr<AppModel> weak,
                                                          std::shared_ptr<ModelTask> startTask, std::uint64_t taskID);
  static boost::asio::awaitable<void> runOwnershipWait(std::weak_ptr<AppModel> weak, std::shared_ptr<ModelTask> startTask,
                                                       VadedAppServerFailure failure, std::shared_ptr<AgentRuntimeBus> bus,
                                                       std::uint64_t taskID);
  static boost::asio::awaitable<void> followLifecycle(std::weak_ptr<AppModel> weak,
                                                      std::shared_ptr<VadedAppServerLifecycleStream> stream);

  const boost::asio::any_io_executor mainExecutor_;
  Services services_;
  Environment environment_;
  MainContextServices mainContext_;  // GTK main context only

  AppPhase phase_ = AppPhase::launching;
  AgentRuntimeLaunchState agentRuntimeLaunchState_ = AgentRuntimeLaunchState::notStarted();
  foundation::ObserverListOf<AgentRuntimeLaunchState> launchStateObservers_;

  // A slot's id tells a task's own slot from a later occupant's.
  struct Slot {
    std::shared_ptr<ModelTask> task;
    std::uint64_t id = 0;
  };
  // A record: the runtime's start, lifecycle and restart tasks, and when it last recovered.
  struct AgentRuntimeFollowing {
    Slot startTask, lifecycleTask, automaticRestartTask;
    std::optional<foundation::ContinuousClock::time_point> recoveredAt;
  } agentRuntime_;
  std::uint64_t nextTaskID_ = 1;
  RecoveryRequestHandler recoveryRequestHandler_;
  bool isPreparingForApplicationTermination_ = false;
  // A record: the account followed: its last state, who observes it, the tasks that follow and refresh it.
  struct CorvaneAccountFollowing {
    CorvaneAccountState state = CorvaneAccountState::Idle{};
    std::vector<std::function<void(const CorvaneAccountState&)>> observers;
    Slot stateTask, refreshTask;
  } corvaneAccount_;
  // The model catalog followed: its last state, who observes it, the tasks that follow and load it.
  struct ModelCatalogFollowing {
    CorvaneModelCatalogState state{CorvaneModelCatalogState::Idle{}};
    std::vector<std::function<void(const CorvaneModelCatalogState&)>> observers;
    Slot stateTask, loadTask;
  } corvaneModelCatalog_;
  CorvaneAccountWindowActivationRefreshThrottle windowActivationRefreshThrottle_{kWindowActivationRefreshInterval};
};

}  // namespace wayfern
