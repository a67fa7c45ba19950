// The agent runtime's lifecycle in the application model: start, watch, the restart policy, the
// ownership wait and the stop.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_runtime_lifecycle.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_restart_policy.hpp"
#include "app/shell/model/app_model.hpp"
#include "foundation/concurrency/bounded_stream.hpp"
#include "foundation/concurrency/waitable_descriptor.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

namespace {

using LaunchCase = AgentRuntimeLaunchState::Case;

bool isOwnershipFailure(const VadedAppServerFailure& failure) {
  return recoveryAfter(failure) == VadedAppServerRecovery::ownershipFollowUp;
}

// Throws when the running task has been cancelled.
boost::asio::awaitable<void> throwIfCancelled() {
  const auto state = co_await boost::asio::this_coro::cancellation_state;
  if (state.cancelled() != boost::asio::cancellation_type::none) {
    throw boost::system::system_error(boost::asio::error::operation_aborted, "the start was cancelled");
  }
}

}  // namespace

void AppModel::launchAgentRuntime(bool recovery) {
  requireOwnStrand();
  if (agentRuntime_.startTask.task || isPreparingForApplicationTermination_) return;
  const auto bus = services_.agentRuntime.bus();
  if (!bus) {
    setAgentRuntimeLaunchState(AgentRuntimeLaunchState::unavailable(*services_.agentRuntime.failure()));
    return;
  }
  setAgentRuntimeLaunchState(AgentRuntimeLaunchState::starting());
  const auto id = nextTaskID_++;
  agentRuntime_.startTask = {ModelTask::start(strand(), runStartTask(weak_from_this(), bus, recovery, id)), id};
}

boost::asio::awaitable<void> AppModel::runStartTask(std::weak_ptr<AppModel> weak, std::shared_ptr<AgentRuntimeBus> bus,
                                                    bool recovery, std::uint64_t taskID) {
  const auto runtime = busInterfaceOf<AgentRuntimeBusRuntimeLifecycle>(bus);
  const auto clearOwnSlot = [taskID](AppModel& owner) {
    if (owner.agentRuntime_.startTask.id == taskID) owner.agentRuntime_.startTask = {};
  };
  std::optional<VadedAppServerFailure> failure;
  try {
    if (auto model = weak.lock(); !model) {
      co_return;
    } else {
      model->recoveryRequestHandler_ = [weak] { return runRecoveryRequest(weak); };
      if (!model->agentRuntime_.lifecycleTask.task) co_await model->observeAgentRuntimeLifecycle(bus);
    }
    co_await runtime->publishWorkAvailability(AgentRuntimeWorkAvailability::starting());
    if (recovery) {
      if (auto stopped = co_await runtime->stop(AgentRuntimeWorkAvailability::starting()); !stopped) failure = stopped.error();
    }
    if (!failure) {
      co_await throwIfCancelled();
      MacOSVadedAppServerProcess::BrowserRegistrationAction browserRegistration;
      if (auto model = weak.lock()) browserRegistration = model->services_.browserRegistration;
      auto identity = co_await runtime->start(std::move(browserRegistration));
      auto model = weak.lock();
      if (!model) co_return;
      if (identity) {
        if (recovery) {
          model->agentRuntime_.recoveredAt = model->environment_.clock->continuousNow();
        } else {
          model->agentRuntime_.recoveredAt.reset();
        }
        model->setAgentRuntimeLaunchState(AgentRuntimeLaunchState::ready(std::move(*identity)));
        if (model->services_.officeTools) model->services_.officeTools->agentRuntimeStarted();
        clearOwnSlot(*model);
        co_return;
      }
      failure = identity.error();
    }
  } catch (const std::exception& error) {
    // Only a cancellation ends up here. It is recorded whatever else holds; nothing more is awaited,
    // because a cancelled task can await no further.
    if (auto model = weak.lock()) {
      model->setAgentRuntimeLaunchState(
          AgentRuntimeLaunchState::failed(VadedAppServerFailure::unexpectedFailure(error.what())));
      clearOwnSlot(*model);
    }
    co_return;
  }
  auto model = weak.lock();
  if (!model) co_return;
  if (model->isPreparingForApplicationTermination_) {
    clearOwnSlot(*model);
    co_return;
  }
  model->setAgentRuntimeLaunchState(AgentRuntimeLaunchState::failed(*failure));
  bool restartStored = false;
  if (!recovery || isOwnershipFailure(*failure)) restartStored = model->scheduleAutomaticAgentRuntimeRestart(*failure);
  model.reset();
  // Published before the task forgets itself: clearing its slot can end this very task. Not a temporary
  // of a conditional expression: g++ 12 destroys one inside a co_await twice.
  auto availability = restartStored ? AgentRuntimeWorkAvailability::starting()
                                    : AgentRuntimeWorkAvailability::failed(*failure);
  co_await runtime->publishWorkAvailability(std::move(availability));
  if (auto owner = weak.lock()) clearOwnSlot(*owner);
}

bool AppModel::scheduleAutomaticAgentRuntimeRestart(const VadedAppServerFailure& failure) {
  requireOwnStrand();
  if (isPreparingForApplicationTermination_ || agentRuntime_.automaticRestartTask.task) return false;
  const auto id = nextTaskID_++;
  if (isOwnershipFailure(failure)) {
    const auto bus = services_.agentRuntime.bus();
    if (!bus || !services_.runtimeHomeOwnership) return false;
    agentRuntime_.automaticRestartTask = {
        ModelTask::start(strand(), runOwnershipWait(weak_from_this(), agentRuntime_.startTask.task, failure, bus, id)), id};
    // The failure stays visible while the wait runs.
    return false;
  }
  if (recoveryAfter(failure) != VadedAppServerRecovery::automaticRestart) return false;
  if (agentRuntime_.recoveredAt &&
      environment_.clock->continuousNow() - *agentRuntime_.recoveredAt < kMinimumAutomaticRestartInterval) {
    return false;
  }
  agentRuntime_.automaticRestartTask = {
      ModelTask::start(strand(), runAutomaticRestart(weak_from_this(), agentRuntime_.startTask.task, id)), id};
  return true;
}

void AppModel::cancelAutomaticRestart() {
  requireOwnStrand();
  if (agentRuntime_.automaticRestartTask.task) agentRuntime_.automaticRestartTask.task->cancel();
  agentRuntime_.automaticRestartTask = {};
}

boost::asio::awaitable<void> AppModel::runAutomaticRestart(std::weak_ptr<AppModel> weak,
                                                           std::shared_ptr<ModelTask> startTask, std::uint64_t taskID) {
  if (startTask) co_await startTask->ended();
  co_await throwIfCancelled();
  auto model = weak.lock();
  if (!model || model->isPreparingForApplicationTermination_) co_return;
  if (model->agentRuntime_.automaticRestartTask.id == taskID) model->agentRuntime_.automaticRestartTask = {};
  if (model->agentRuntimeLaunchState_.kind() == LaunchCase::failed) model->launchAgentRuntime(true);
}

boost::asio::awaitable<void> AppModel::runOwnershipWait(std::weak_ptr<AppModel> weak, std::shared_ptr<ModelTask> startTask,
                                                        VadedAppServerFailure failure,
                                                        std::shared_ptr<AgentRuntimeBus> bus, std::uint64_t taskID) {
  if (startTask) co_await startTask->ended();
  const auto stillWaiting = [&](const std::shared_ptr<AppModel>& model) {
    return model && !model->isPreparingForApplicationTermination_ &&
           model->agentRuntimeLaunchState_ == AgentRuntimeLaunchState::failed(failure);
  };
  const auto clearOwnSlot = [taskID](AppModel& model) {
    if (model.agentRuntime_.automaticRestartTask.id == taskID) model.agentRuntime_.automaticRestartTask = {};
  };
  // The holder letting the lock file go wakes the wait at once; the interval's look remains for an
  // engine that uses the home without the lock.
  std::optional<platform::FileCloseWatch> release;
  std::optional<boost::asio::posix::stream_descriptor> releaseEvents;
  if (auto model = weak.lock(); model && model->services_.runtimeHomeRelease) {
    release = model->services_.runtimeHomeRelease();
    if (release) {
      auto events = foundation::waitableDuplicate(co_await boost::asio::this_coro::executor, release->descriptor());
      if (events) releaseEvents.emplace(std::move(*events));
    }
  }
  for (;;) {
    foundation::BlockingExecutor* blocking = nullptr;
    foundation::Clock* clock = nullptr;
    AppModel::RuntimeHomeOwnershipCheck check;
    {
      auto model = weak.lock();
      if (!model) co_return;
      clock = model->environment_.clock;
      blocking = model->environment_.blockingExecutor;
      check = model->services_.runtimeHomeOwnership;
    }
    // A cancelled sleep ends the task.
    const auto nextLook = clock->continuousNow() + kOwnershipPollInterval;
    if (releaseEvents) {
      using namespace boost::asio::experimental::awaitable_operators;
      (void)co_await (clock->sleepUntilContinuous(nextLook) || foundation::waitUntilReadable(*releaseEvents));
    } else {
      co_await clock->sleepUntilContinuous(nextLook);
    }
    if (!stillWaiting(weak.lock())) co_return;
    const auto held = co_await blocking->run(check);
    // The look's own opening of the lock file is no release.
    if (release) release->forget();
    auto model = weak.lock();
    if (!model) co_return;
    co_await throwIfCancelled();
    if (!held) {
      if (model->isPreparingForApplicationTermination_) co_return;
      clearOwnSlot(*model);
      model->setAgentRuntimeLaunchState(AgentRuntimeLaunchState::failed(held.error()));
      const bool restartStored = model->scheduleAutomaticAgentRuntimeRestart(held.error());
      model->publish(bus, restartStored ? AgentRuntimeWorkAvailability::starting()
                                        : AgentRuntimeWorkAvailability::failed(held.error()));
      co_return;
    }
    if (!stillWaiting(model)) co_return;
    if (*held) continue;
    clearOwnSlot(*model);
    model->launchAgentRuntime(true);
    co_return;
  }
}

boost::asio::awaitable<void> AppModel::observeAgentRuntimeLifecycle(std::shared_ptr<AgentRuntimeBus> bus) {
  requireOwnStrand();
  auto stream = std::make_shared<VadedAppServerLifecycleStream>(foundation::StreamBuffering::newestOnly());
  const auto supervisor = busInterfaceOf<AgentRuntimeBusRuntimeLifecycle>(bus)->supervisor();
  co_await supervisor->sidecar().addLifecycleObserver(stream->continuation(), foundation::Uuid::random());
  if (agentRuntime_.lifecycleTask.task) co_return;
  const auto id = nextTaskID_++;
  agentRuntime_.lifecycleTask = {ModelTask::start(strand(), followLifecycle(weak_from_this(), std::move(stream))), id};
}

boost::asio::awaitable<void> AppModel::followLifecycle(std::weak_ptr<AppModel> weak,
                                                       std::shared_ptr<VadedAppServerLifecycleStream> stream) {
  while (auto state = co_await stream->next()) {
    auto model = weak.lock();
    if (!model) co_return;
    model->applyAgentRuntimeLifecycleState(*state);
  }
}

boost::asio::awaitable<void> AppModel::cancelAgentRuntimeLifecycleObservation() {
  requireOwnStrand();
  auto task = std::move(agentRuntime_.lifecycleTask.task);
  agentRuntime_.lifecycleTask = {};
  if (!task) co_return;
  task->cancel();
  co_await task->ended();
}

void AppModel::applyAgentRuntimeLifecycleState(const VadedAppServerLifecycleState& state) {
  requireOwnStrand();
  using StateCase = VadedAppServerLifecycleState::Case;
  switch (state.kind()) {
    case StateCase::stopping:
      setAgentRuntimeLaunchState(
          AgentRuntimeLaunchState::stopping(std::get<VadedAppServerProcessIdentity>(state.payload())));
      return;
    case StateCase::stopped:
      if (agentRuntimeLaunchState_.kind() == LaunchCase::stopping) setAgentRuntimeLaunchState(AgentRuntimeLaunchState::stopped());
      return;
    case StateCase::failed: {
      if (agentRuntime_.startTask.task || isPreparingForApplicationTermination_ ||
          agentRuntimeLaunchState_.kind() != LaunchCase::ready) {
        return;
      }
      const auto& failure = std::get<VadedAppServerFailure>(state.payload());
      setAgentRuntimeLaunchState(AgentRuntimeLaunchState::failed(failure));
      const bool restartStored = scheduleAutomaticAgentRuntimeRestart(failure);
      if (const auto bus = services_.agentRuntime.bus()) {
        publish(bus, restartStored ? AgentRuntimeWorkAvailability::starting() : AgentRuntimeWorkAvailability::failed(failure));
      }
      return;
    }
    default:
      return;  // the start task reports how a start ends
  }
}

boost::asio::awaitable<void> AppModel::startAgentRuntimeIfIdle() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    if (isPreparingForApplicationTermination_ || agentRuntime_.startTask.task) co_return;
    const auto kind = agentRuntimeLaunchState_.kind();
    if (kind != LaunchCase::failed && kind != LaunchCase::notStarted && kind != LaunchCase::stopped) co_return;
    cancelAutomaticRestart();
    launchAgentRuntime(true);
    if (auto task = agentRuntime_.startTask.task) co_await task->ended();
  });
}

boost::asio::awaitable<void> AppModel::runRecoveryRequest(std::weak_ptr<AppModel> weak) {
  if (auto model = weak.lock()) co_await model->startAgentRuntimeIfIdle();
}

boost::asio::awaitable<AppModel::RecoveryRequestHandler> AppModel::recoveryRequestHandler() {
  return onStrand([this]() -> boost::asio::awaitable<RecoveryRequestHandler> { co_return recoveryRequestHandler_; });
}

boost::asio::awaitable<void> AppModel::resumeAgentRuntimeIfNeeded() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    if (agentRuntime_.startTask.task) co_return;
    switch (agentRuntimeLaunchState_.kind()) {
      case LaunchCase::notStarted:
        launchAgentRuntime(false);
        break;
      case LaunchCase::failed:
      case LaunchCase::stopped:
        cancelAutomaticRestart();
        launchAgentRuntime(true);
        break;
      default:
        break;
    }
    co_return;
  });
}

boost::asio::awaitable<std::optional<VadedAppServerFailure>> AppModel::stopAgentRuntime() {
  return onStrand([this]() -> boost::asio::awaitable<std::optional<VadedAppServerFailure>> {
    cancelAutomaticRestart();
    if (auto start = std::move(agentRuntime_.startTask.task)) {
      agentRuntime_.startTask = {};
      start->cancel();
      co_await start->ended();
    }
    const auto bus = busInterfaceOf<AgentRuntimeBusRuntimeLifecycle>(services_.agentRuntime.bus());
    if (!bus) {
      co_await cancelAgentRuntimeLifecycleObservation();
      co_return std::nullopt;
    }
    const auto supervisor = bus->supervisor();
    const auto processState = co_await supervisor->sidecar().state();
    if (const auto* ready = std::get_if<VadedAppServerLifecycleState::Ready>(&processState.payload())) {
      setAgentRuntimeLaunchState(AgentRuntimeLaunchState::stopping(ready->process));
    }
    const auto stopped = co_await bus->stop(AgentRuntimeWorkAvailability::unavailable());
    std::optional<VadedAppServerFailure> failure;
    if (stopped) {
      setAgentRuntimeLaunchState(AgentRuntimeLaunchState::stopped());
    } else {
      failure = stopped.error();
      setAgentRuntimeLaunchState(AgentRuntimeLaunchState::failed(*failure));
    }
    co_await cancelAgentRuntimeLifecycleObservation();
    co_return failure;
  });
}

}  // namespace wayfern
