#pragma once
// A running bus whose callers live on the test's own main thread: a context the test runs in steps. The
// bus's thread posts to that context until the bus has stopped, and coroutines suspended on it hold parts
// of the bus (whose strands belong to the bus's context) until they end, so the two end in turn.
#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "foundation/testing/main_context_driver.hpp"

namespace wayfern::testing {

// A base of its own, so that it is made before the bus's thread starts and gone after the bus's context.
struct BusMainContext {
  foundation::testing::MainContextDriver main_;
};

// A test keeps the objects an operation it started uses until that operation has ended, as callers do.
class MainContextBusFixture : protected BusMainContext, public RunningBusFixture {
 protected:
  // Runs once the fixture's objects have gone. The bus stops, so that every request still waiting ends,
  // and the main context runs until what was left on it (the ends of those objects' tasks) has ended; then
  // the bus's thread ends, and whatever is still queued on the main context goes while the bus's context
  // exists.
  ~MainContextBusFixture() override {
    if (bus_) await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
    EXPECT_TRUE(main_.runUntilIdle()) << "work on the test's main context did not end once the bus had stopped";
    stopBus();
    main_.discardPending();
  }
};

}  // namespace wayfern::testing
