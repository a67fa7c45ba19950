#include "app/agent_runtime/process/lifecycle/companion_preparation_task.hpp"

#include <boost/system/system_error.hpp>
#include <exception>
#include <utility>

#include "app/agent_runtime/process/lifecycle/companion_preparation_diagnosis.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kCancelled = "companionPreparationCancelled";
constexpr std::string_view kCancelledDetails = "the companion's browser preparation was cancelled";

}  // namespace

std::shared_ptr<CompanionPreparationTask> CompanionPreparationTask::start(
    const boost::asio::any_io_executor& executor, OwnedBrowserCompanionChildSteps steps, AgentBrowserTurnSource source,
    std::map<std::string, std::string> environment) {
  auto task = std::make_shared<CompanionPreparationTask>();
  task->child_.emplace(executor,
                       run(std::move(steps), std::move(source), std::move(environment), task->stop_.get_token()));
  foundation::spawnTask(executor, publishEnd(task), "companion preparation end");
  return task;
}

void CompanionPreparationTask::cancel() {
  stop_.request_stop();
  child_->cancel();
}

boost::asio::awaitable<void> CompanionPreparationTask::publishEnd(std::shared_ptr<CompanionPreparationTask> task) {
  auto ended = co_await task->child_->join();
  task->outcome_.resolve(ended ? std::move(*ended)
                               : companionPreparationDiagnosis(kCancelled, std::string(kCancelledDetails)));
}

boost::asio::awaitable<VadedJSONValue> CompanionPreparationTask::run(OwnedBrowserCompanionChildSteps steps,
                                                                     AgentBrowserTurnSource source,
                                                                     std::map<std::string, std::string> environment,
                                                                     std::stop_token stop) {
  try {
    auto resolving = steps.resolveSourceWindow(source, stop);
    auto evidence = co_await std::move(resolving);
    if (!evidence) {
      co_return companionPreparationDiagnosis(stop.stop_requested() ? kCancelled : "companionSourceObservationFailed",
                                              std::move(evidence.error()));
    }
    if (stop.stop_requested()) co_return companionPreparationDiagnosis(kCancelled, std::string(kCancelledDetails));
    auto preflight = steps.runPreflight(std::move(*evidence), std::move(environment));
    co_return co_await std::move(preflight);
  } catch (const boost::system::system_error& cancelled) {
    co_return companionPreparationDiagnosis(kCancelled, std::string(cancelled.what()));
  }
}

}  // namespace wayfern
