// Preparing the owned browser's source for a companion inside the running runtime: one child per
// preparation, kept until its call returns so that an activation's or the stop's cancellation reaches it.
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>
#include <utility>

#include "app/agent_runtime/process/lifecycle/companion_preparation_diagnosis.hpp"
#include "app/agent_runtime/process/lifecycle/companion_preparation_task.hpp"
#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

boost::asio::awaitable<bool> callerIsCancelled() {
  const auto state = co_await boost::asio::this_coro::cancellation_state;
  co_return state.cancelled() != boost::asio::cancellation_type::none;
}

}  // namespace

boost::asio::awaitable<VadedJSONValue> MacOSVadedAppServerProcess::prepareCompanionBrowser(
    AgentCompanionSubmissionSource source) {
  return onStrand([self = shared_from_this(), source = std::move(source)]() -> boost::asio::awaitable<VadedJSONValue> {
    co_return co_await self->prepareCompanionBrowserOnStrand(source);
  });
}

boost::asio::awaitable<void> MacOSVadedAppServerProcess::cancelCompanionPreparations(
    CompanionActivationID activationID) {
  return onStrand([self = shared_from_this(), activationID]() -> boost::asio::awaitable<void> {
    self->cancelCompanionPreparationsOnStrand(activationID);
    co_return;
  });
}

boost::asio::awaitable<void> MacOSVadedAppServerProcess::registerPreparedCompanionSource(
    AgentCompanionSubmissionSource source, VadedJSONValue payload) {
  return onStrand([self = shared_from_this(), source = std::move(source),
                   payload = std::move(payload)]() -> boost::asio::awaitable<void> {
    const bool cancelled = co_await callerIsCancelled();
    if (!cancelled) self->registerPreparedCompanionSourceOnStrand(source, payload);
  });
}

boost::asio::awaitable<VadedJSONValue> MacOSVadedAppServerProcess::prepareCompanionBrowserOnStrand(
    AgentCompanionSubmissionSource companion) {
  const bool cancelledAtStart = co_await callerIsCancelled();
  const auto services = ownedBrowser_.services;
  if (cancelledAtStart || ownedBrowser_.stopTask || !services || !services->generation() ||
      !services->hasTurnSource()) {
    co_return companionPreparationDiagnosis("browserRuntimeNotPrepared");
  }
  const auto generation = *services->generation();
  // A source that names no window well enough is one the turn-source service refuses too.
  const auto source = AgentBrowserTurnSource::fromCompanionSource(companion);
  const auto id = source ? services->beginPreparation(*source) : std::nullopt;
  if (!id) co_return companionPreparationDiagnosis("browserSourceNotPrepared");

  const auto task =
      CompanionPreparationTask::start(strand(), services->companionChildSteps(), *source, ownedBrowser_.environment);
  ownedBrowser_.companionPreparations.insert_or_assign(*id, CompanionPreparationChild{generation, *source, task});

  // A caller giving up cancels the child, whose value still ends the wait.
  bool cancelled = false;
  VadedJSONValue answer;
  for (;;) {
    bool aborted = false;
    try {
      answer = co_await task->value();
    } catch (const boost::system::system_error&) {
      aborted = true;
    }
    if (!aborted) break;
    if (!cancelled) task->cancel();
    cancelled = true;
    co_await boost::asio::this_coro::throw_if_cancelled(false);
  }

  VadedJSONValue result;
  const bool current = !cancelled && ownedBrowser_.services == services && services->generation() == generation &&
                       services->hasTurnSource() && !ownedBrowser_.stopTask;
  if (current) {
    auto preparing = services->prepareCompanionSource(*source, *id, std::move(answer));
    result = co_await std::move(preparing);
  } else {
    services->discardPreparation(*source, *id);
    result = companionPreparationDiagnosis("companionPreparationInterrupted");
  }
  ownedBrowser_.companionPreparations.erase(*id);
  co_return result;
}

void MacOSVadedAppServerProcess::cancelCompanionPreparationsOnStrand(const CompanionActivationID& activationID) {
  const auto& services = ownedBrowser_.services;
  const bool hasSource = services && services->hasTurnSource();
  // The records stay until their preparations return.
  for (const auto& [id, record] : ownedBrowser_.companionPreparations) {
    if (record.source.activationID != activationID.rawValue) continue;
    record.task->cancel();
    if (hasSource) services->discardPreparation(record.source, id);
  }
  if (hasSource) services->discardPreparations(activationID.rawValue.text());
}

void MacOSVadedAppServerProcess::registerPreparedCompanionSourceOnStrand(
    const AgentCompanionSubmissionSource& companion, const VadedJSONValue& payload) {
  if (ownedBrowser_.stopTask || !ownedBrowser_.services || !ownedBrowser_.services->hasTurnSource()) return;
  auto bytes = foundation::writeJson(payload);
  const auto source = AgentBrowserTurnSource::fromCompanionSource(companion);
  if (!bytes || !source) return;
  if (const auto id = ownedBrowser_.services->beginPreparation(*source)) {
    ownedBrowser_.services->completePreparation(*source, *id, std::move(*bytes));
  }
}

boost::asio::awaitable<void> MacOSVadedAppServerProcess::cancelAllCompanionPreparations() {
  const auto records = std::exchange(ownedBrowser_.companionPreparations, {});
  const auto& services = ownedBrowser_.services;
  const bool hasSource = services && services->hasTurnSource();
  for (const auto& [id, record] : records) {
    record.task->cancel();
    if (hasSource) services->discardPreparation(record.source, id);
  }
  for (const auto& [id, record] : records) (void)co_await record.task->value();
}

}  // namespace wayfern
