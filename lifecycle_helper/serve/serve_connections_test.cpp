// Serve mode's admission of deliveries and its limits, with every process real: the staged helper serving
// for the stand-in parent, and the staged helper delivering to it by --socket.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "lifecycle_helper/serve/testing/lifecycle_processes.hpp"

namespace lifecycle_helper {
namespace {

using foundation::Json;
using namespace lifecycle_helper::testing;

const std::string kHook = R"({"hook_event_name":"Stop","session_id":"session-7","turn_id":"turn-1"})";

std::vector<std::string> deliverTo(const std::string& socket, const std::string& generation = kTestGeneration,
                                   const std::string& timeout = "5000") {
  return {"deliver", "--socket", socket, "--generation", generation, "--trust", "signed", "--timeout-ms", timeout};
}

TEST(ServeConnections, ADeliveryThatFailsTheServersChecksIsClosedWithoutAnAnswerOrAStopFrame) {
  ServingParent serving(kHookSession);
  std::string otherNonce = kTestNonce;
  otherNonce.back() = 'b';
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
  };
  const std::vector<Case> cases = {
      {"a nonce one character off", deliverTo(serving.socket()), {"CORVANE_TALVO_LIFECYCLE_NONCE=" + otherNonce}},
      {"another generation", deliverTo(serving.socket(), "00000000-8d4b-4c3a-9e7f-1b2c3d4e5f60"), helperEnvironment()},
      {"the generation in upper case", deliverTo(serving.socket(), "6A1F0C2E-8D4B-4C3A-9E7F-1B2C3D4E5F60"),
       helperEnvironment()},
  };
  for (const auto& [name, arguments, environment] : cases) {
    const HelperEnd refused = runHelper(arguments, kHook, environment);
    EXPECT_EQ(refused.status, 74) << name;
    EXPECT_EQ(refused.standardError, expectedFailureLine("disconnectedOutcomeUnknown")) << name;
  }
  // None reached the parent: the first stop frame it sees is the next delivery's, and the helper served
  // on through every refusal.
  const HelperEnd delivered = runHelper(deliverTo(serving.socket()), kHook);
  EXPECT_EQ(delivered.status, 0) << delivered.standardError;
  EXPECT_EQ(*serving.nextFrame().findString("kind"), "stop");
  serving.closeInputWhenIdle();
  EXPECT_EQ(*serving.end().find("exit"), Json(0));
}

TEST(ServeConnections, SixteenConnectionsAtOnceAndTheSeventeenthClosed) {
  // The parent holds every event unanswered, so each delivery keeps its connection until the time-out.
  ServingParent serving(kHookSession, R"([{"reply":"never"},{"reply":"never"},{"reply":"never"},{"reply":"never"},
      {"reply":"never"},{"reply":"never"},{"reply":"never"},{"reply":"never"},{"reply":"never"},{"reply":"never"},
      {"reply":"never"},{"reply":"never"},{"reply":"never"},{"reply":"never"},{"reply":"never"},{"reply":"never"}])",
                        "4000");
  std::vector<std::jthread> waiting;
  std::atomic<int> timedOut = 0;
  for (int index = 0; index < 16; ++index) {
    waiting.emplace_back([&] {
      const HelperEnd end = runHelper(deliverTo(serving.socket()), kHook);
      if (end.standardError == expectedFailureLine("timeoutOutcomeUnknown")) ++timedOut;
    });
  }
  for (int index = 0; index < 16; ++index) EXPECT_EQ(*serving.nextFrame().findString("kind"), "stop");
  const HelperEnd seventeenth = runHelper(deliverTo(serving.socket()), kHook);
  EXPECT_EQ(seventeenth.status, 74);
  // Closed before or after its request went out, as the race of the two processes has it.
  EXPECT_THAT(seventeenth.standardError, ::testing::AnyOf(expectedFailureLine("disconnectedOutcomeUnknown"),
                                                          expectedFailureLine("writeOutcomeUnknown")));
  waiting.clear();
  EXPECT_EQ(timedOut, 16);
  // Once they ended, a connection is served again (the parent answers it: the list is used up).
  const HelperEnd served = runHelper(deliverTo(serving.socket()), kHook);
  EXPECT_EQ(served.status, 0) << served.standardError;
}

TEST(ServeConnections, AfterFourThousandNinetySixEventsEveryFurtherOneIsRefused) {
  ServingParent serving(kHookSession, "[]", "5000");
  constexpr int kRunners = 8;
  std::atomic<int> delivered = 0;
  int relayed = 0;
  {
    // The parent's reports are read as they come, or its output would fill and stall the relay.
    std::jthread reader([&] {
      while (relayed < 4'096 && serving.nextFrame().findString("kind")) ++relayed;
    });
    std::vector<std::jthread> runners;
    for (int runner = 0; runner < kRunners; ++runner) {
      runners.emplace_back([&] {
        for (int run = 0; run < 4'096 / kRunners; ++run) {
          if (runHelper(deliverTo(serving.socket()), kHook).status == 0) ++delivered;
        }
      });
    }
  }
  EXPECT_EQ(delivered, 4'096);
  EXPECT_EQ(relayed, 4'096);
  for (int run = 0; run < 2; ++run) {
    const HelperEnd refused = runHelper(deliverTo(serving.socket()), kHook);
    EXPECT_EQ(refused.status, 74);
    EXPECT_EQ(refused.standardError, expectedFailureLine("eventDuplicateOrLimit"));
  }
}

}  // namespace
}  // namespace lifecycle_helper
