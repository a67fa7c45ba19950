#pragma once
// The bus's one dispatcher in the composed application: the tool providers in a fixed order. A call
// goes to the members one after the other until one gives something other than `unavailable`; the
// release notifications go to every member, in order, each awaited before the next. Built once by
// the composition and never changed; it keeps no state of its own.
#include <memory>
#include <vector>

#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"

namespace wayfern {

class AgentRuntimeCompositeDynamicToolDispatcher final : public AgentRuntimeDynamicToolDispatching {
 public:
  // Members may not be null (a programming error otherwise).
  explicit AgentRuntimeCompositeDynamicToolDispatcher(
      std::vector<std::shared_ptr<AgentRuntimeDynamicToolDispatching>> dispatchers);

  const std::vector<std::shared_ptr<AgentRuntimeDynamicToolDispatching>>& dispatchers() const { return dispatchers_; }

  // `unavailable` with no members or when no member takes the call; an `internalFailure` ends the search.
  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> handle(AgentRuntimeDynamicToolCall call) override;
  boost::asio::awaitable<void> releaseTurn(AgentRuntimeGeneration generation, ThreadID threadID,
                                           AgentTurnID turnID) override;
  boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration generation, ThreadID threadID) override;
  boost::asio::awaitable<void> releaseAll() override;

 private:
  const std::vector<std::shared_ptr<AgentRuntimeDynamicToolDispatching>> dispatchers_;
};

}  // namespace wayfern
