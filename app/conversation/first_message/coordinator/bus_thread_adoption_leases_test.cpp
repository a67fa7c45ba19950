// The lease release against the real bus, whose child is the stand-in runtime over real pipes.
#include "app/conversation/first_message/coordinator/bus_thread_adoption_leases.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::jsonValue;

class BusThreadAdoptionLeasesTest : public testing::RunningBusFixture {
 protected:
  void SetUp() override {
    compose(R"({"rules": [{"on": "request", "method": "thread/start", "do": [
      {"op": "respond", "merge": {"thread": {"id": "thread-1"}, "cwd": "/w"}}]}]})");
    start();
    responses_ = openChannel(AgentRuntimeDeliveryScope::runtime());
  }

  std::int64_t leaseCount(const ThreadID& threadID) { return await(bus_->threadRouteSnapshot(threadID)).adoptionLeaseCount; }

  AgentRuntimeBus::Channel responses_;
};

TEST_F(BusThreadAdoptionLeasesTest, OneReleaseGivesBackOneStartsLeaseAndNeverGoesBelowNone) {
  const auto started = await(bus_->startThread(jsonValue(R"({"cwd": "/w"})"), responses_->id(), deadlineIn(30s)));
  ASSERT_TRUE(started) << started.error().diagnosticCode();
  ASSERT_EQ(leaseCount(started->threadID), 1);

  BusThreadAdoptionLeases leases(bus_);
  await(leases.releaseThreadAdoptionLease(started->threadID));
  EXPECT_EQ(leaseCount(started->threadID), 0);
  await(leases.releaseThreadAdoptionLease(started->threadID));
  EXPECT_EQ(leaseCount(started->threadID), 0);
}

}  // namespace
}  // namespace wayfern
