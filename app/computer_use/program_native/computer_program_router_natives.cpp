#include "app/computer_use/program_native/computer_program_router_natives.hpp"

#include "app/computer_use/request_model/current_program_id.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<ComputerProgramNativeReply, ComputerProgramNativeRoutingFailure>>
ComputerProgramRouterNatives::route(ComputerProgramNativeRequest request, ComputerProgramExecutionContext context) {
  auto execution = executionOf(context.programID, context.scope);
  ComputerProgramNativeCallContext call{context.scope, std::move(execution.budget), std::move(execution.windowObservations)};
  if (context.visionServiceSelection) call.visionService = context.visionServiceSelection->id;
  call.emitImages = request.emit;
  call.programID = context.programID;
  auto dispatching = router_.dispatchNativeCall(std::move(request.method), std::move(request.arguments),
                                                std::move(request.windowTarget), std::move(call));
  // The program the call serves holds its background leases until it ends: the focus leases made on the
  // way read it from the task.
  auto routing = currentProgramID.withValue(context.programID, std::move(dispatching));
  auto result = co_await std::move(routing);
  ComputerProgramNativeReply reply;
  reply.value = std::move(result.value);
  reply.success = result.success;
  reply.content = std::move(result.content);
  reply.isAction = result.isAction;
  reply.fullAXWindowID = result.fullAXWindowID;
  reply.requiresAttention = result.requiresAttention;
  reply.windowBinding = std::move(result.windowBinding);
  reply.applicationInstructions = std::move(result.applicationInstructions);
  reply.actionWindowFeedback = std::move(result.actionWindowFeedback);
  reply.postObservationWindowFeedback = std::move(result.postObservationWindowFeedback);
  reply.imageData = std::move(result.imageData);
  co_return reply;
}

boost::asio::awaitable<void> ComputerProgramRouterNatives::releaseTurn(ComputerToolCallScope turn) {
  if (activations_ != nullptr) activations_->endTurn();
  auto stopping = stopWatchesOf(turn);
  co_await std::move(stopping);
  // What the turn switched on in its targets goes back now, unless a later scope still holds it.
  auto restoring = releaseEnablement([turn](const ComputerToolCallScope& scope) { return scope == turn; });
  co_await std::move(restoring);
  const auto& runtime = turn.runtimeTurn();
  if (!runtime) co_return;
  auto releasing = service_.release(runtime->generation, runtime->threadID, runtime->turnID);
  co_await std::move(releasing);
}

boost::asio::awaitable<void> ComputerProgramRouterNatives::stopCancelledCall(ComputerToolCallScope call) {
  return stopWatchesOf(std::move(call));
}

boost::asio::awaitable<void> ComputerProgramRouterNatives::releaseAll() {
  if (activations_ != nullptr) activations_->endTurn();
  std::vector<ComputerToolCallScope> scopes;
  {
    const std::scoped_lock lock(executionsMutex_);
    scopes.assign(watchedScopes_.begin(), watchedScopes_.end());
    watchedScopes_.clear();
  }
  auto stoppingWatches = stopMenuWatches(std::move(scopes));
  co_await std::move(stoppingWatches);
  if (observation_ != nullptr) {
    auto releasingSettles = observation_->settler.releaseAll();
    co_await std::move(releasingSettles);
  }
  auto stopping = service_.shutdown();
  co_await std::move(stopping);
}

boost::asio::awaitable<void> ComputerProgramRouterNatives::stopThread(AgentRuntimeGeneration generation, ThreadID threadID) {
  if (observation_ != nullptr) {
    auto stoppingWatches = observation_->blocking.run([&protection = observation_->menuProtection, generation, threadID] {
      protection.releaseThread(generation, threadID);
    });
    co_await std::move(stoppingWatches);
    auto releasingSettles = observation_->settler.releaseThread(generation, threadID);
    co_await std::move(releasingSettles);
  }
  auto releasingScans = service_.releaseThread(generation, threadID);
  co_await std::move(releasingScans);
  auto restoring = releaseEnablement([generation, threadID](const ComputerToolCallScope& scope) {
    const auto& turn = scope.runtimeTurn();
    return turn && turn->generation == generation && turn->threadID == threadID;
  });
  co_await std::move(restoring);
}

boost::asio::awaitable<void> ComputerProgramRouterNatives::releaseEnablement(ComputerToolCallScopePredicate matching) {
  auto* enablement = router_.parts().accessibilityEnablement;
  if (enablement == nullptr) co_return;
  auto restoring = router_.parts().blocking.run([enablement, &matching] { enablement->releaseScopes(matching); });
  co_await std::move(restoring);
}

boost::asio::awaitable<void> ComputerProgramRouterNatives::releaseThread(AgentRuntimeGeneration generation, ThreadID threadID) {
  auto stopping = stopThread(generation, threadID);
  co_await std::move(stopping);
  service_.elementIDAliasStore->releaseScopes(generation, threadID);
}

boost::asio::awaitable<std::vector<ComputerScrollWindowRoutingFailure>> ComputerProgramRouterNatives::endProgram(
    foundation::Uuid programID) {
  std::vector<ComputerScrollWindowRoutingFailure> warnings;
  if (programEnd_) {
    auto ending = programEnd_(programID);
    warnings = co_await std::move(ending);
  }
  co_return warnings;
}

boost::asio::awaitable<void> ComputerProgramRouterNatives::stopWatchesOf(ComputerToolCallScope scope) {
  {
    const std::scoped_lock lock(executionsMutex_);
    watchedScopes_.erase(scope);
  }
  auto stopping = stopMenuWatches({std::move(scope)});
  co_await std::move(stopping);
}

boost::asio::awaitable<void> ComputerProgramRouterNatives::stopMenuWatches(std::vector<ComputerToolCallScope> scopes) {
  if (observation_ == nullptr || scopes.empty()) co_return;
  auto stopping = observation_->blocking.run([&protection = observation_->menuProtection, scopes = std::move(scopes)] {
    for (const auto& scope : scopes) protection.stopObserving(scope);
  });
  co_await std::move(stopping);
}

ComputerProgramRouterNatives::Execution ComputerProgramRouterNatives::executionOf(const foundation::Uuid& programID,
                                                                                  const ComputerToolCallScope& scope) {
  const std::scoped_lock lock(executionsMutex_);
  if (observation_ != nullptr) watchedScopes_.insert(scope);
  for (const auto& execution : executions_) {
    if (execution.programID == programID) return execution;
  }
  if (executions_.size() == kRememberedExecutions) executions_.pop_front();
  return executions_.emplace_back(Execution{programID, std::make_shared<ComputerProgramImageOutputBudget>(),
                                            makeWindowObservations_ ? makeWindowObservations_() : nullptr});
}

}  // namespace wayfern
