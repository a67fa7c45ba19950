#pragma once
// The turn-source resolver the runtime's process configuration holds before the bus exists: created
// empty, attached to the bus once the bus is built, and from then on forwarding every question of a
// browser program to the bus. It never keeps the bus alive.
#include <memory>
#include <mutex>

#include "app/shared_values/agent_browser_turn_source_resolving.hpp"

namespace wayfern {

class AgentRuntimeBus;

class AgentBrowserTurnSourceRelay final : public AgentBrowserTurnSourceResolving {
 public:
  // Once only: a second attachment is a programming error and aborts.
  void attach(const std::shared_ptr<AgentRuntimeBus>& bus);

  // "sourceResolverNotAttached" while there is no bus (never attached, or the bus is gone); otherwise
  // the bus's answer, to which texts that are no thread or turn identifier come as absent.
  boost::asio::awaitable<AgentBrowserTurnSourceResolution> resolveTurnSource(AgentRuntimeGeneration generation,
                                                                             std::string threadID,
                                                                             std::string turnID) override;

 private:
  std::mutex lock_;
  std::weak_ptr<AgentRuntimeBus> bus_;
  bool attached_ = false;
};

}  // namespace wayfern
