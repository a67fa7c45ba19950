#include "app/shell/model/app_model.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_work_availability.hpp"
#include "foundation/concurrency/forwarded_call.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

std::shared_ptr<AppModel> AppModel::create(const boost::asio::any_io_executor& mainStrand, Services services,
                                           Environment environment, MainContextServices mainContext) {
  if (!environment.clock || !environment.blockingExecutor || !services.settingsPresentation) {
    foundation::contractViolation("AppModel needs a clock, a blocking executor and the settings presentation");
  }
  return std::make_shared<AppModel>(ConstructionToken{}, mainStrand, std::move(services), std::move(environment),
                                    std::move(mainContext));
}

AppModel::AppModel(ConstructionToken, const boost::asio::any_io_executor& mainStrand, Services services,
                   Environment environment, MainContextServices mainContext)
    : Actor(mainStrand),
      mainExecutor_(mainStrand),
      services_(std::move(services)),
      environment_(std::move(environment)),
      mainContext_(std::move(mainContext)) {
  if (!mainContext_.globalShortcutState) {
    mainContext_.globalShortcutState = std::make_shared<CompanionGlobalShortcutStateModel>();
  }
}

boost::asio::awaitable<void> AppModel::start() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    if (phase_ != AppPhase::launching) co_return;
    phase_ = AppPhase::ready;
    startCorvaneModelCatalog();
    startCorvaneAccountObservation();
    if (services_.updates) {
      // Each call made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
      auto startingUpdates = foundation::awaitOn(mainExecutor_, startUpdates(services_.updates));
      co_await std::move(startingUpdates);
    }
    auto startingPresentation = foundation::awaitOn(mainExecutor_, startSettingsPresentation(services_.settingsPresentation));
    co_await std::move(startingPresentation);
    // The start does not wait for the first launch's registration.
    if (services_.launchAtLogin) {
      foundation::spawnTask(mainExecutor_, registerLaunchAtLogin(services_.launchAtLogin), "launch at login registration");
    }
    // The stored mascot choice and visibility are read now; the global shortcut starts with the display.
    if (services_.mascotAppearance) {
      if (const auto* mascot = services_.mascotAppearance->application()) mascot->preference->startRestoration();
    }
    if (services_.mascotVisibility) services_.mascotVisibility->startObserving();
    launchAgentRuntime(false);
  });
}

boost::asio::awaitable<void> AppModel::prepareForTermination() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    isPreparingForApplicationTermination_ = true;
    cancelAutomaticRestart();
    if (services_.officeTools) services_.officeTools->beginStopping();
    co_return;
  });
}

boost::asio::awaitable<void> AppModel::stopOfficeTools() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    if (services_.officeTools) co_await services_.officeTools->stop();
  });
}

boost::asio::awaitable<AppPhase> AppModel::phase() {
  return onStrand([this]() -> boost::asio::awaitable<AppPhase> { co_return phase_; });
}

boost::asio::awaitable<AgentRuntimeLaunchState> AppModel::agentRuntimeLaunchState() {
  return onStrand([this]() -> boost::asio::awaitable<AgentRuntimeLaunchState> { co_return agentRuntimeLaunchState_; });
}

boost::asio::awaitable<bool> AppModel::isPreparingForApplicationTermination() {
  return onStrand([this]() -> boost::asio::awaitable<bool> { co_return isPreparingForApplicationTermination_; });
}

boost::asio::awaitable<void> AppModel::observeAgentRuntimeLaunchState(LaunchStateObserver observer) {
  (void)co_await addAgentRuntimeLaunchStateObserver(std::move(observer));
}

boost::asio::awaitable<void> AppModel::observeAgentRuntimeLaunchState(
    LaunchStateObserver observer, const AgentRuntimeLaunchStateObservation& observation) {
  // Nothing of the observation is touched once it may have gone, nor the model once it has.
  const auto end = observation.end();
  const auto model = weak_from_this();
  const auto token = co_await addAgentRuntimeLaunchStateObserver(std::move(observer));
  co_await end->wait();
  if (const auto alive = model.lock()) co_await alive->removeAgentRuntimeLaunchStateObserver(token);
}

boost::asio::awaitable<std::uint64_t> AppModel::addAgentRuntimeLaunchStateObserver(LaunchStateObserver observer) {
  return onStrand([this, observer = std::move(observer)]() mutable -> boost::asio::awaitable<std::uint64_t> {
    observer(agentRuntimeLaunchState_);
    co_return launchStateObservers_.add(std::move(observer));
  });
}

boost::asio::awaitable<void> AppModel::removeAgentRuntimeLaunchStateObserver(std::uint64_t token) {
  return onStrand([this, token]() -> boost::asio::awaitable<void> {
    launchStateObservers_.remove(token);
    co_return;
  });
}

boost::asio::awaitable<std::size_t> AppModel::agentRuntimeLaunchStateObserverCount() {
  return onStrand([this]() -> boost::asio::awaitable<std::size_t> { co_return launchStateObservers_.size(); });
}

boost::asio::awaitable<void> AppModel::observeEffectiveLanguage(std::function<void(WayfernLanguage)> observer) {
  return foundation::awaitOn(mainExecutor_, followEffectiveLanguage(services_.settingsPresentation, std::move(observer)));
}

namespace {

// The presentation's value now, then after each change of `watched`.
template <typename Value>
void followPresentationField(const std::shared_ptr<WayfernSettingsPresentationModel>& presentation,
                             WayfernSettingsPresentationField watched,
                             Value (WayfernSettingsPresentationModel::*read)() const, std::function<void(Value)> observer) {
  observer(((*presentation).*read)());
  presentation->addChangeObserver([weakPresentation = std::weak_ptr(presentation), watched, read,
                                   observer](WayfernSettingsPresentationField field) {
    const auto current = weakPresentation.lock();
    if (current && field == watched) observer(((*current).*read)());
  });
}

}  // namespace

boost::asio::awaitable<void> AppModel::observeGlobalShortcut(
    std::function<void(std::optional<WayfernGlobalShortcut>)> observer) {
  return foundation::awaitOn(mainExecutor_, followGlobalShortcut(services_.settingsPresentation, std::move(observer)));
}

// Plain coroutines rather than capturing lambda coroutines handed to co_spawn: built with g++ 12, such a
// lambda released its captured shared pointer once too often, and the settings presentation model was
// freed while this model still held it (a use after free at exit under AddressSanitizer).
boost::asio::awaitable<void> AppModel::startSettingsPresentation(
    std::shared_ptr<WayfernSettingsPresentationModel> presentation) {
  presentation->start();
  co_return;
}

boost::asio::awaitable<void> AppModel::startUpdates(std::shared_ptr<WayfernUpdateModel> updates) {
  updates->start();
  co_return;
}

boost::asio::awaitable<void> AppModel::registerLaunchAtLogin(std::shared_ptr<LaunchAtLoginModel> launchAtLogin) {
  co_await launchAtLogin->registerOnFirstLaunch();
}

boost::asio::awaitable<void> AppModel::followGlobalShortcut(
    std::shared_ptr<WayfernSettingsPresentationModel> presentation,
    std::function<void(std::optional<WayfernGlobalShortcut>)> observer) {
  followPresentationField(presentation, WayfernSettingsPresentationField::globalShortcut,
                          &WayfernSettingsPresentationModel::globalShortcut, std::move(observer));
  co_return;
}

boost::asio::awaitable<void> AppModel::followEffectiveLanguage(std::shared_ptr<WayfernSettingsPresentationModel> presentation,
                                                               std::function<void(WayfernLanguage)> observer) {
  followPresentationField(presentation, WayfernSettingsPresentationField::effectiveLanguage,
                          &WayfernSettingsPresentationModel::effectiveLanguage, std::move(observer));
  co_return;
}

void AppModel::setAgentRuntimeLaunchState(AgentRuntimeLaunchState state) {
  requireOwnStrand();
  const bool newlyFailed = state.kind() == AgentRuntimeLaunchState::Case::failed &&
                           agentRuntimeLaunchState_.kind() != AgentRuntimeLaunchState::Case::failed;
  if (newlyFailed && environment_.reportAgentRuntimeFailure) environment_.reportAgentRuntimeFailure(*state.failure());
  if (state == agentRuntimeLaunchState_) return;
  agentRuntimeLaunchState_ = std::move(state);
  launchStateObservers_.notify(agentRuntimeLaunchState_);
}

void AppModel::publish(std::shared_ptr<AgentRuntimeBus> bus, AgentRuntimeWorkAvailability availability) {
  // The bus publishes on its own strand; the model does not wait for it.
  const auto workAvailability = busInterfaceOf<AgentRuntimeBusWorkAvailability>(std::move(bus));
  foundation::spawnTask(strand(), workAvailability->publishWorkAvailability(std::move(availability)),
                        "work availability publication");
}

}  // namespace wayfern
