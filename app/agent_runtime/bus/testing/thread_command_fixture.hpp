#pragma once
// A running bus and one thread that commands are sent for, with a channel of that thread as the
// commands' response channel.
#include <functional>
#include <stdexcept>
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
    return RunningBusFixture::routeOnce(thread_, holds);
  }

  const ThreadID thread_ = ThreadID::initValidatingAppServerValue("thread-1").value();
  std::vector<AgentRuntimeBus::Channel> channels_;
};

}  // namespace wayfern::testing
