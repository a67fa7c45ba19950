// Many commands at once against the stand-in runtime, some of them cancelled on the way: every command
// ends, and every gate slot comes back, whichever step a cancellation meets.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <exception>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::jsonValue;

class AgentRuntimeCommandFloodTest : public testing::RunningBusFixture {
 protected:
  // A command that never ended still holds its signal's slot: the runtime stops before the signals go.
  ~AgentRuntimeCommandFloodTest() override {
    if (bus_) await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
  }

  // How one command of a flood ended, and what it said when it neither was answered nor stopped waiting.
  struct Ending {
    enum class Case { answered, waitCancelled, other } kind = Case::other;
    std::string text;
  };

  static Ending endingOf(std::future<AgentRuntimeBus::CommandResult>& command, std::chrono::steady_clock::time_point by) {
    using Case = Ending::Case;
    if (command.wait_until(by) != std::future_status::ready) return {Case::other, "did not end"};
    try {
      const auto result = command.get();
      if (result) return {Case::answered, ""};
      if (result.error().kind() == AgentRuntimeBusFailure::Case::localWaitCancelled) return {Case::waitCancelled, ""};
      return {Case::other, "failed with " + result.error().diagnosticCode()};
    } catch (const std::exception& escaped) {
      return {Case::other, std::string("threw ") + escaped.what()};
    }
  }

  // Launches `count` commands at once and cancels every other one a moment later, at random within the
  // first milliseconds: while it waits for the bus, for a slot, for its turn to be written or for its
  // answer. Returns what went otherwise than expected.
  std::vector<std::string> flood(const AgentRuntimeBus::Channel& channel, int count, std::mt19937& random) {
    auto& signals = signals_.emplace_back(static_cast<std::size_t>(count));
    std::vector<std::future<AgentRuntimeBus::CommandResult>> commands;
    for (int index = 0; index < count; ++index) {
      const bool cancelled = index % 2 == 1;
      commands.push_back(launch(bus_->executeCommand(AgentRuntimeMethod::configRead, jsonValue("{}"), channel->id(),
                                                     std::nullopt, deadlineIn(30s), std::nullopt),
                                cancelled ? signals[static_cast<std::size_t>(index)].slot()
                                          : boost::asio::cancellation_slot()));
    }
    std::uniform_int_distribution<int> pause(0, 300);
    for (int index = 1; index < count; index += 2) {
      std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
      auto& signal = signals[static_cast<std::size_t>(index)];
      boost::asio::post(io_, [&signal] { signal.emit(boost::asio::cancellation_type::terminal); });
    }
    std::vector<std::string> faults;
    const auto by = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
    for (int index = 0; index < count; ++index) {
      const auto ending = endingOf(commands[static_cast<std::size_t>(index)], by);
      const bool cancelled = index % 2 == 1;
      if (ending.kind == Ending::Case::answered || (cancelled && ending.kind == Ending::Case::waitCancelled)) continue;
      faults.push_back("command " + std::to_string(index) + ": " +
                       (ending.text.empty() ? "stopped waiting though never cancelled" : ending.text));
    }
    return faults;
  }

  std::deque<std::deque<boost::asio::cancellation_signal>> signals_;
};

TEST_F(AgentRuntimeCommandFloodTest, CancelledCommandsAmongAFloodGiveTheirGateSlotsBack) {
  // Held requests show how many slots the gate still gives once the floods are over.
  compose(R"({"rules": [{"on": "request", "method": "thread/read", "do": [{"op": "hold"}]}]})");
  start();
  const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
  std::mt19937 random(20'261'230);
  // Each round has more commands than slots, so that some wait for one.
  for (int round = 0; round < 30; ++round) {
    const auto faults = flood(channel, 2 * AgentRuntimeBus::maximumRequestsInFlight, random);
    ASSERT_TRUE(faults.empty()) << "round " << round << ": " << faults.size() << " commands ended otherwise, first "
                                << faults.front();
  }
  // The answers of commands cancelled after they were written settle their pending commands.
  ASSERT_TRUE(foundation::testing::eventually([&] { return await(bus_->pendingCommandsSnapshot()).empty(); }))
      << "pending commands stayed after every answer came";

  std::vector<std::future<AgentRuntimeBus::CommandResult>> held;
  for (int index = 0; index < AgentRuntimeBus::maximumRequestsInFlight; ++index) {
    held.push_back(launch(bus_->executeCommand(AgentRuntimeMethod::threadRead, jsonValue("{}"), channel->id(),
                                               std::nullopt, deadlineIn(30s), std::nullopt)));
  }
  EXPECT_TRUE(standInReceived("thread/read", AgentRuntimeBus::maximumRequestsInFlight))
      << "the gate let " << standInReceivedCount("thread/read") << " of " << AgentRuntimeBus::maximumRequestsInFlight
      << " commands through: the others' slots were never given back";
}

}  // namespace
}  // namespace wayfern
