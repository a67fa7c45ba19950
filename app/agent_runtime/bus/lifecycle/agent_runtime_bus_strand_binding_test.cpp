#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"

#include <gtest/gtest.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

namespace wayfern {
namespace {

TEST(AgentRuntimeBusStrandBindingTest, StrandOnlyCodePassesOnTheBusStrand) {
  boost::asio::io_context io;
  const AgentRuntimeBusStrandBinding binding(boost::asio::make_strand(io.get_executor()));
  bool ran = false;
  boost::asio::dispatch(binding.busStrand(), [&] {
    binding.requireBusStrand();
    ran = true;
  });
  io.run();
  EXPECT_TRUE(ran);
}

#ifndef NDEBUG
// An owner is called off the bus's strand: from no strand at all, or from another actor's strand on
// the same executor.
TEST(AgentRuntimeBusStrandBindingDeathTest, StrandOnlyCodeOffTheBusStrandStopsTheApplication) {
  boost::asio::io_context io;
  const AgentRuntimeBusStrandBinding binding(boost::asio::make_strand(io.get_executor()));
  const auto otherStrand = boost::asio::make_strand(io.get_executor());
  const auto message = "the runtime bus's strand-only code ran off its strand: .*TestBody";
  EXPECT_DEATH(binding.requireBusStrand(), message);
  EXPECT_DEATH(
      {
        boost::asio::dispatch(otherStrand, [&] { binding.requireBusStrand(); });
        io.run();
      },
      message);
}
#endif

}  // namespace
}  // namespace wayfern
