// A Stop-hook event from deliver-session through the registry and the serving helper to its parent and
// back, every process real: the staged helper, the stand-in runtime process as the serving helper's
// parent, the registry in a temporary directory.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "foundation/text/uuid.hpp"
#include "foundation/testing/eventually.hpp"
#include "lifecycle_helper/serve/testing/lifecycle_processes.hpp"

namespace lifecycle_helper {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;
using namespace lifecycle_helper::testing;
namespace fs = std::filesystem;

std::string hookInput(std::string_view session = kHookSession, std::string_view extra = R"(,"cwd":"/w")") {
  return R"({"hook_event_name":"Stop","session_id":")" + std::string(session) + R"(","turn_id":"turn-1")" +
         std::string(extra) + "}";
}

std::vector<std::string> deliverSession(const fs::path& root, std::string timeout = "5000") {
  return {"deliver-session", "--root", root.string(),  "--generation", kTestGeneration,
          "--trust",         "signed", "--timeout-ms", timeout};
}

TEST(StopHookChain, DeliversEachEventToTheSessionsParentAndEndsInOrder) {
  ServingParent serving(kHookSession);
  EXPECT_EQ(foundation::readJson(*serving.ready().findString("helper")).value(),
            foundation::readJson(R"({"generation":")" + kTestGeneration + R"(","kind":"ready","version":1})").value());

  std::vector<std::string> eventIds;
  for (int run = 0; run < 2; ++run) {
    const HelperEnd delivered = runHelper(deliverSession(serving.root()), hookInput());
    EXPECT_EQ(delivered.status, 0) << delivered.standardError;
    EXPECT_EQ(delivered.standardError, "");
    EXPECT_EQ(delivered.standardOutput, "");
    const Json stop = serving.nextFrame();
    EXPECT_EQ(*stop.findString("kind"), "stop");
    EXPECT_EQ(*stop.findString("generation"), kTestGeneration);
    // Only the three members travel; the hook's others stay behind.
    EXPECT_EQ(
        *stop.find("event"),
        foundation::readJson(R"({"hook_event_name":"Stop","session_id":"session-7","turn_id":"turn-1"})").value());
    eventIds.push_back(*stop.findString("eventId"));
    EXPECT_TRUE(foundation::Uuid::isLowercaseText(eventIds.back()));
  }
  EXPECT_NE(eventIds[0], eventIds[1]);

  ASSERT_TRUE(fs::exists(serving.socket()));
  serving.closeInputWhenIdle();
  const Json end = serving.end();
  EXPECT_EQ(*end.find("exit"), Json(0));
  EXPECT_EQ(*end.findString("stderr"), "");
  EXPECT_FALSE(fs::exists(serving.socket()));
}

TEST(StopHookChain, TheHookInputsSizeIsBoundBelowTheFrameLimit) {
  ServingParent serving(kHookSession);
  std::string largest = hookInput(kHookSession, R"(,"padding":")");
  largest += std::string(65'535 - largest.size() - 2, 'p') + "\"}";
  ASSERT_EQ(largest.size(), 65'535u);
  const HelperEnd delivered = runHelper(deliverSession(serving.root()), largest);
  EXPECT_EQ(delivered.status, 0) << delivered.standardError;
  EXPECT_EQ(*serving.nextFrame().findString("kind"), "stop");

  const HelperEnd refused = runHelper(deliverSession(serving.root()), largest.insert(1, " "));
  EXPECT_EQ(refused.status, 74);
  EXPECT_EQ(refused.standardError, expectedFailureLine("inputLimit"));
  // Nothing reached the parent: its next line is the serving helper's end.
  serving.closeInputWhenIdle();
  EXPECT_EQ(*serving.end().find("exit"), Json(0));
}

struct AnswerCase {
  std::string name;
  std::string answers;       // the parent's answers to the stop frame
  std::string deliveryLine;  // the delivering helper's failure line; empty for success
  std::string servingEnd;    // the serving helper's failure line once the parent's input ends; empty for exit 0
};

TEST(StopHookChain, TheParentsAnswerDecidesTheDeliveryAndTheServingHelpersEnd) {
  const std::vector<AnswerCase> cases = {
      {"ok", R"([{"reply":"ok"}])", "", ""},
      {"ok with a null error",
       R"([{"reply":"raw","line":"{\"kind\":\"ack\",\"version\":1,\"generation\":\"{generation}\",\"eventId\":\"{eventId}\",\"ok\":true,\"error\":null}"}])",
       "", ""},
      {"declined with a code", R"([{"reply":"error","code":"ownedBrowserBusy"}])", "ownedBrowserBusy", ""},
      {"never answered", R"([{"reply":"never"}])", "timeoutOutcomeUnknown", ""},
      {"answered after the time-out", R"([{"reply":"ok","delayMs":2500}])", "timeoutOutcomeUnknown",
       "parentDisconnectedOrInvalid"},
      {"answered twice", R"([{"reply":"twice","againAfterMs":1000}])", "", "parentDisconnectedOrInvalid"},
      {"ok false without an error",
       R"([{"reply":"raw","line":"{\"kind\":\"ack\",\"version\":1,\"generation\":\"{generation}\",\"eventId\":\"{eventId}\",\"ok\":false}"}])",
       "disconnectedOutcomeUnknown", "parentDisconnectedOrInvalid"},
      {"ok true with an error",
       R"([{"reply":"raw","line":"{\"kind\":\"ack\",\"version\":1,\"generation\":\"{generation}\",\"eventId\":\"{eventId}\",\"ok\":true,\"error\":{\"code\":\"x\"}}"}])",
       "disconnectedOutcomeUnknown", "parentDisconnectedOrInvalid"},
      {"another event id",
       R"([{"reply":"raw","line":"{\"kind\":\"ack\",\"version\":1,\"generation\":\"{generation}\",\"eventId\":\"00000000-0000-4000-8000-000000000000\",\"ok\":true}"}])",
       "disconnectedOutcomeUnknown", "parentDisconnectedOrInvalid"},
      {"not JSON", R"([{"reply":"raw","line":"ack"}])", "disconnectedOutcomeUnknown", "parentDisconnectedOrInvalid"},
      {"an empty line", R"([{"reply":"raw","line":""}])", "disconnectedOutcomeUnknown", "parentDisconnectedOrInvalid"},
      {"input closed while the event waits", R"([{"reply":"closeInput"}])", "disconnectedOutcomeUnknown",
       "parentDisconnectedOutcomeUnknown"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ServingParent serving(kHookSession, testCase.answers, "1500");
    const HelperEnd delivered = runHelper(deliverSession(serving.root(), "5000"), hookInput());
    if (testCase.deliveryLine.empty()) {
      EXPECT_EQ(delivered.status, 0) << delivered.standardError;
      EXPECT_EQ(delivered.standardError, "");
    } else {
      EXPECT_EQ(delivered.status, 74);
      EXPECT_EQ(delivered.standardError, expectedFailureLine(testCase.deliveryLine));
    }
    if (testCase.servingEnd.empty()) serving.closeInputWhenIdle();
    const Json end = serving.end();
    const std::string* standardError = end.findString("stderr");
    ASSERT_NE(standardError, nullptr);
    if (testCase.servingEnd.empty()) {
      EXPECT_EQ(*end.find("exit"), Json(0));
      EXPECT_EQ(*standardError, "");
    } else {
      EXPECT_EQ(*end.find("exit"), Json(74));
      EXPECT_EQ(*standardError, expectedFailureLine(testCase.servingEnd));
    }
  }
}

TEST(StopHookChain, ASessionWithoutAServingHelperIsNoFailure) {
  RegistryRoot registry;
  const HelperEnd delivered = runHelper(deliverSession(registry.root()), hookInput("nobody-here"));
  EXPECT_EQ(delivered.status, 0);
  EXPECT_EQ(delivered.standardError, "");
}

TEST(StopHookChain, ARefusedRegistryEndsTheDeliveryWithItsCode) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& root)> arrange;
    std::string code;
  };
  // The registry's name of session-7, worked out apart from the helper's own code.
  const auto descriptorOf = [](const fs::path& root) {
    return root / "sessions" / "zvi85UnNwFDLPaMPVnJCazC2Uakm0ad_cbrMGzu0W4E.json";
  };
  const std::vector<Case> cases = {
      {"a root others may read", [](const fs::path& root) { ::chmod(root.c_str(), 0750); }, "registryDirectoryInvalid"},
      {"a descriptor that is no JSON",
       [&](const fs::path& root) {
         foundation::testing::writeTestFile(descriptorOf(root), "{");
         ::chmod(descriptorOf(root).c_str(), 0600);
       },
       "invalidOrFailed"},
      {"a descriptor of another generation",
       [&](const fs::path& root) {
         foundation::testing::writeTestFile(
             descriptorOf(root), R"({"version":1,"generation":"00000000-8d4b-4c3a-9e7f-1b2c3d4e5f60","sessionId":")" +
                                     std::string(kHookSession) + R"(","socketPath":")" + root.string() +
                                     R"(/s-9f0e4c2a-7b1d-4e3f-8a6b-5c4d3e2f1a0b.sock"})");
         ::chmod(descriptorOf(root).c_str(), 0600);
       },
       "descriptorBindingMismatch"},
  };
  for (const auto& [name, arrange, code] : cases) {
    RegistryRoot registry;
    arrange(registry.root());
    const HelperEnd delivered = runHelper(deliverSession(registry.root()), hookInput());
    EXPECT_EQ(delivered.status, 74) << name;
    EXPECT_EQ(delivered.standardError, expectedFailureLine(code)) << name;
  }
}

TEST(StopHookChain, ARecordedSocketWithNobodyBehindItIsAnUnavailableEndpoint) {
  // The serving helper ended by a signal: its descriptor stays, its socket file goes.
  ServingParent serving(kHookSession);
  ASSERT_EQ(serving.parent().child().sendSignal(SIGKILL).value(), platform::SignalDelivery::delivered);
  const std::string socket = serving.socket();
  ASSERT_FALSE(socket.empty());
  // The helper itself, its parent gone, ends at its input's end; a plain file keeps the path taken.
  ASSERT_TRUE(foundation::testing::eventually([&] { return !fs::exists(socket); }, kWaitLimit, std::chrono::milliseconds(20)))
      << socket;
  std::ofstream(socket) << "";

  const HelperEnd bySession = runHelper(deliverSession(serving.root()), hookInput());
  EXPECT_EQ(bySession.status, 74);
  EXPECT_EQ(bySession.standardError, expectedFailureLine("registeredEndpointUnavailableOutcomeUnknown"));
  const HelperEnd bySocket = runHelper(
      {"deliver", "--socket", socket, "--generation", kTestGeneration, "--trust", "signed", "--timeout-ms", "2000"},
      hookInput());
  EXPECT_EQ(bySocket.status, 74);
  EXPECT_EQ(bySocket.standardError, expectedFailureLine("socketConnectFailed"));
}

TEST(StopHookChain, ASignalEndsTheServingHelperAndTakesItsSocket) {
  for (const int signal : {SIGTERM, SIGINT}) {
    ServingParent serving(kHookSession, R"([{"reply":"never"}])", "5000");
    std::jthread delivery([&] { (void)runHelper(deliverSession(serving.root(), "3000"), hookInput()); });
    EXPECT_EQ(*serving.nextFrame().findString("kind"), "stop");
    const std::string socket = serving.socket();
    ASSERT_TRUE(fs::exists(socket));
    ASSERT_EQ(::kill(serving.helperPid(), signal), 0);
    const Json end = serving.end();
    EXPECT_EQ(*end.find("exit"), Json(74));
    EXPECT_EQ(*end.findString("stderr"), expectedFailureLine("shutdown"));
    EXPECT_FALSE(fs::exists(socket));
  }
}

}  // namespace
}  // namespace lifecycle_helper
