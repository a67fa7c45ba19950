#pragma once
// A started bus over the stand-in runtime, outside a test: the bus benchmarks' fixture.
#include <memory>
#include <string_view>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"

namespace wayfern::bench {

class BusSession : public wayfern::testing::RunningBusFixture {
 public:
  explicit BusSession(std::string_view scenario) {
    compose(scenario);
    start();
  }
  void TestBody() override {}

  using RunningBusFixture::await;
  using RunningBusFixture::deadlineIn;
  using RunningBusFixture::launch;
  using RunningBusFixture::openChannel;
  AgentRuntimeBus& bus() { return *bus_; }
  std::shared_ptr<AgentRuntimeBus> sharedBus() { return bus_; }
};

}  // namespace wayfern::bench
