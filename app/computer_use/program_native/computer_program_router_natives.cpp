#include "app/computer_use/program_native/computer_program_router_natives.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<ComputerProgramNativeReply, ComputerProgramNativeRoutingFailure>>
ComputerProgramRouterNatives::route(ComputerProgramNativeRequest request, ComputerProgramExecutionContext context) {
  auto routing = router_.route(std::move(request.method), std::move(request.arguments), std::move(request.windowTarget),
                               request.emit, {context.scope, budgetOf(context.programID)});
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
  const auto& runtime = turn.runtimeTurn();
  if (!runtime) co_return;
  auto releasing = service_.release(runtime->generation, runtime->threadID, runtime->turnID);
  co_await std::move(releasing);
}

boost::asio::awaitable<void> ComputerProgramRouterNatives::releaseAll() {
  auto stopping = service_.shutdown();
  co_await std::move(stopping);
}

std::shared_ptr<ComputerProgramImageOutputBudget> ComputerProgramRouterNatives::budgetOf(const foundation::Uuid& programID) {
  const std::scoped_lock lock(budgetsMutex_);
  for (const auto& [id, budget] : budgets_) {
    if (id == programID) return budget;
  }
  if (budgets_.size() == kRememberedExecutions) budgets_.pop_front();
  return budgets_.emplace_back(programID, std::make_shared<ComputerProgramImageOutputBudget>()).second;
}

}  // namespace wayfern
