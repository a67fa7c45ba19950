#pragma once
// A running bus and one thread that commands are sent for, with a channel of that thread as the
// commands' response channel.
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"

namespace wayfern::testing {

class ThreadCommandFixture : public RunningBusFixture {
 protected:
  AgentRuntimeDeliveryChannelID openThreadChannel() {
    const auto channel = await(bus_->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::thread(thread_)));
    if (!channel) throw std::runtime_error("the channel did not open: " + channel.error().diagnosticCode());
    channels_.push_back(*channel);
    return (*channel)->id();
  }

  AgentRuntimeThreadRouteState route() { return await(bus_->threadRouteSnapshot(thread_)); }

  // The route once `holds` is true of it; the runtime's notifications reach the bus on their own time.
  AgentRuntimeThreadRouteState routeOnce(const std::function<bool(const AgentRuntimeThreadRouteState&)>& holds) {
    for (int attempt = 0; attempt < 2'000; ++attempt) {
      auto current = route();
      if (holds(current)) return current;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    throw std::runtime_error("the route never reached the expected state");
  }

  const ThreadID thread_ = ThreadID::initValidatingAppServerValue("thread-1").value();
  std::vector<AgentRuntimeBus::Channel> channels_;
};

}  // namespace wayfern::testing
