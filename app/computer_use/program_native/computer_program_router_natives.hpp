#pragma once
// The worker host's view of the native methods: each request of a running program goes to the router
// with its execution's scope and image budget, and its answer back as the host's reply. The turn and
// runtime hooks reach the native service's release and shutdown.
#include <deque>
#include <mutex>
#include <utility>

#include "app/computer_use/native_service/computer_native_service.hpp"
#include "app/computer_use/program_native/computer_program_native_router.hpp"
#include "app/computer_use/program_native/computer_program_outline_routing.hpp"

namespace wayfern {

class ComputerProgramRouterNatives final : public ComputerProgramOutlineRouting {
 public:
  // Executions running at once, at most one per session of the tool; older budgets are dropped.
  static constexpr std::size_t kRememberedExecutions = 16;

  // Both outlive this.
  ComputerProgramRouterNatives(ComputerProgramNativeRouter& router, const ComputerNativeService& service)
      : router_(router), service_(service) {}

  boost::asio::awaitable<std::expected<ComputerProgramNativeReply, ComputerProgramNativeRoutingFailure>> route(
      ComputerProgramNativeRequest request, ComputerProgramExecutionContext context) override;
  boost::asio::awaitable<void> releaseTurn(ComputerToolCallScope turn) override;
  boost::asio::awaitable<void> releaseAll() override;

 private:
  // One budget shared by every native call of an execution.
  std::shared_ptr<ComputerProgramImageOutputBudget> budgetOf(const foundation::Uuid& programID);

  ComputerProgramNativeRouter& router_;
  const ComputerNativeService& service_;
  std::mutex budgetsMutex_;
  std::deque<std::pair<foundation::Uuid, std::shared_ptr<ComputerProgramImageOutputBudget>>> budgets_;
};

}  // namespace wayfern
