#pragma once
// Plants route state that only a later subsystem creates in a running application: the media
// recovery of a thread, which turn requests must respect; a lifecycle revision at its end. And counts
// the routes and the runtime-scope channels the bus keeps.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

namespace wayfern::testing {

class AgentRuntimeBusRouteAccess {
 public:
  static boost::asio::awaitable<void> setMediaRecovery(std::shared_ptr<AgentRuntimeBus> bus, ThreadID threadID,
                                                       std::optional<AgentMediaRecoveryReservation> recovery) {
    const auto* actor = bus.get();
    return actor->onStrand([bus = std::move(bus), threadID = std::move(threadID),
                            recovery = std::move(recovery)]() -> boost::asio::awaitable<void> {
      auto route = bus->core_->routes().route(threadID);
      route.mediaRecovery = recovery;
      bus->core_->routes().commit(std::move(route));
      co_return;
    });
  }

  // The thread route has counted as many completions as it can; it stays only while something uses it.
  static boost::asio::awaitable<void> exhaustTurnLifecycleRevision(std::shared_ptr<AgentRuntimeBus> bus, ThreadID threadID) {
    const auto* actor = bus.get();
    return actor->onStrand([bus = std::move(bus), threadID = std::move(threadID)]() -> boost::asio::awaitable<void> {
      auto route = bus->core_->routes().route(threadID);
      route.turn.turnLifecycleRevision = std::numeric_limits<std::uint64_t>::max();
      bus->core_->routes().commit(std::move(route));
      co_return;
    });
  }

  static boost::asio::awaitable<std::size_t> threadRouteCount(std::shared_ptr<AgentRuntimeBus> bus) {
    const auto* actor = bus.get();
    return actor->onStrand([bus = std::move(bus)]() -> boost::asio::awaitable<std::size_t> {
      co_return bus->core_->routes().count();
    });
  }

  static boost::asio::awaitable<std::size_t> runtimeChannelCount(std::shared_ptr<AgentRuntimeBus> bus) {
    const auto* actor = bus.get();
    return actor->onStrand([bus = std::move(bus)]() -> boost::asio::awaitable<std::size_t> {
      co_return bus->core_->routes().channelsOf(std::nullopt).size();
    });
  }
};

}  // namespace wayfern::testing
