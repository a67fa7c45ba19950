#include "app/agent_runtime/bus/browser/agent_browser_turn_source_relay.hpp"

#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

void AgentBrowserTurnSourceRelay::attach(const std::shared_ptr<AgentRuntimeBus>& bus) {
  const std::lock_guard guard(lock_);
  if (attached_) foundation::contractViolation("the browser turn-source relay was attached twice");
  bus_ = bus;
  attached_ = true;
}

boost::asio::awaitable<AgentBrowserTurnSourceResolution> AgentBrowserTurnSourceRelay::resolveTurnSource(
    AgentRuntimeGeneration generation, std::string threadID, std::string turnID) {
  std::shared_ptr<AgentRuntimeBus> bus;
  {
    const std::lock_guard guard(lock_);
    bus = bus_.lock();
  }
  if (!bus) co_return AgentBrowserTurnSourceResolution::unavailable("sourceResolverNotAttached");
  // Texts that name no thread or turn reach the bus as absent, which answers for the launch first.
  std::optional<ThreadID> thread;
  if (auto valid = ThreadID::initValidatingAppServerValue(threadID)) thread = std::move(*valid);
  std::optional<AgentTurnID> turn;
  if (auto valid = AgentTurnID::initValidatingAppServerValue(turnID)) turn = std::move(*valid);
  co_return co_await bus->resolveTurnSource(std::move(generation), std::move(thread), std::move(turn));
}

}  // namespace wayfern
