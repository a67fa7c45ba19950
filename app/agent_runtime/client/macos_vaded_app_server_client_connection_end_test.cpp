// How a connection of the app-server client ends: on the app-server's misbehaviour, on a failed write,
// and when the application stops it.
#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <cerrno>
#include <limits>

#include "app/agent_runtime/client/app_server_client_test_harness.hpp"
#include "app/agent_runtime/client/macos_vaded_app_server_client.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern {
namespace {

using testing::ClientHarness;
using testing::ClientLimits;
using testing::StandInHarness;
using testing::TestPipe;
using RequestResult = std::expected<VadedJSONValue, VadedClientFailure>;
using NextResult = MacOSVadedClientEventQueue::NextResult;
using VoidResult = std::expected<void, VadedClientFailure>;
using Reason = VadedClientDisconnectReason;

VadedClientFailure endedBy(VadedProtocolFailure failure) {
  return VadedClientFailure::disconnected(Reason::protocolFailure(std::move(failure)));
}

// A scenario in which the request "trigger" stays unanswered while the stand-in sends a notification,
// then misbehaves with `actions`, then sends another notification that must never arrive.
std::string misbehaviourOnTrigger(const std::string& actions) {
  return R"({"rules": [{"on": "request", "method": "trigger", "do": [
    {"op": "hold"}, {"op": "notify", "method": "test/before"}, )" +
         actions + R"(, {"op": "notify", "method": "test/after"}]}]})";
}

const VadedClientEvent kNotificationBeforeMisbehaviour = VadedClientEvent::notification("test/before", std::nullopt);

// The limits of a line that was too long, when that ended the connection.
std::optional<VadedProtocolFailure::LineByteLimit> lineLimitFailure(const RequestResult& result) {
  if (result || result.error().kind() != VadedClientFailure::Case::disconnected) return std::nullopt;
  const auto& reason = std::get<Reason>(result.error().payload());
  if (reason.kind() != Reason::Case::protocolFailure) return std::nullopt;
  const auto& failure = std::get<VadedProtocolFailure>(reason.payload());
  if (failure.kind() != VadedProtocolFailure::Case::lineByteLimitExceeded) return std::nullopt;
  return std::get<VadedProtocolFailure::LineByteLimit>(failure.payload());
}

TEST(AppServerClientConnectionEnd, AnyMisbehaviourEndsTheConnectionForEveryWaiter) {
  struct Case {
    const char* name;
    std::string actions;
    VadedClientFailure failure;
    std::optional<int> exitStatus;
  };
  const VadedClientFailure outputClosed = VadedClientFailure::disconnected(Reason::standardOutputClosed());
  const Case cases[] = {
      {"empty line", R"({"op": "raw", "line": ""})", endedBy(VadedProtocolFailure::emptyLine()), {}},
      {"jsonrpc member",
       R"({"op": "raw", "line": "{\"jsonrpc\":\"2.0\",\"method\":\"test/rpc\"}"})",
       endedBy(VadedProtocolFailure::jsonRPCHeaderMustBeOmitted()),
       {}},
      {"duplicate keys",
       R"({"op": "raw", "line": "{\"method\":\"a\",\"method\":\"b\"}"})",
       endedBy(VadedProtocolFailure::duplicateObjectKey()),
       {}},
      {"unknown response id",
       R"({"op": "raw", "line": "{\"id\":999,\"result\":{}}"})",
       endedBy(VadedProtocolFailure::unexpectedResponseID(VadedRequestID::integer(999))),
       {}},
      {"unknown error id",
       R"({"op": "raw", "line": "{\"error\":{\"code\":1,\"message\":\"m\"},\"id\":\"nobody\"}"})",
       endedBy(VadedProtocolFailure::unexpectedResponseID(VadedRequestID::string("nobody"))),
       {}},
      {"invalid UTF-8",
       R"({"op": "raw", "base64": "eyJtZXRob2QiOiL/In0="})",
       endedBy(VadedProtocolFailure::invalidUTF8()),
       {}},
      {"no object", R"({"op": "raw", "line": "[1]"})", endedBy(VadedProtocolFailure::topLevelObjectRequired()), {}},
      {"closed output", R"({"op": "closeOutput"})", outputClosed, {}},
      {"partial last line",
       R"({"op": "raw", "line": "{\"method\":\"test/partial\"}", "newline": false},
                               {"op": "closeOutput"})",
       outputClosed,
       {}},
      {"exit with a status", R"({"op": "exit", "status": 3})", outputClosed, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInHarness harness(misbehaviourOnTrigger(c.actions));
    auto trigger = harness.start(harness.client().request("trigger", VadedJSONValue()));
    harness.run([&]() -> boost::asio::awaitable<void> {
      EXPECT_EQ(co_await harness.nextEvent(), kNotificationBeforeMisbehaviour);
      // Nothing after the bad line is delivered, and the end is reported from then on.
      EXPECT_EQ(co_await harness.nextEvent(), NextResult(std::unexpected(c.failure)));
      EXPECT_EQ(co_await harness.nextEvent(), NextResult(std::unexpected(c.failure)));
      EXPECT_EQ(co_await harness.request("too/late"),
                RequestResult(std::unexpected(VadedClientFailure::notConnected())));
      co_await harness.within(harness.client().waitForReaderEnd());
    }());
    EXPECT_EQ(harness.finish(trigger), RequestResult(std::unexpected(c.failure)));
    EXPECT_EQ(harness.handlerCalls, std::vector{c.failure});
    if (c.exitStatus) {
      EXPECT_EQ(harness.exitWithin(testing::waitLimit),
                platform::ChildTermination(platform::ChildTermination::Kind::exited, *c.exitStatus));
    }
  }
}

TEST(AppServerClientConnectionEnd, ALineOverTheLimitFailsBeforeItsLineFeedArrives) {
  struct Case {
    const char* name;
    std::int64_t limit;
    std::string actions;
    std::int64_t largestActual;
  };
  constexpr std::int64_t clientLimit = 134'217'728;
  const Case cases[] = {
      {"a line with its line feed", 1'024, R"({"op": "longLine", "bytes": 4096})", 4'096},
      // 200 MiB without a line feed: the client stops once it holds more than the limit.
      {"200 MiB without a line feed", clientLimit, R"({"op": "longLine", "bytes": 209715200, "newline": false})",
       clientLimit + 65'536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInHarness harness(misbehaviourOnTrigger(c.actions), ClientLimits{.maximumLineByteCount = c.limit});
    auto trigger = harness.start(harness.client().request("trigger", VadedJSONValue()));
    EXPECT_EQ(harness.run(harness.nextEvent()), kNotificationBeforeMisbehaviour);
    const RequestResult ended = harness.finish(trigger);
    const auto failure = lineLimitFailure(ended);
    ASSERT_TRUE(failure) << (ended ? "answered" : ended.error().plainText());
    EXPECT_EQ(failure->limit, c.limit);
    EXPECT_GT(failure->actual, c.limit);
    EXPECT_LE(failure->actual, c.largestActual);
    EXPECT_EQ(harness.handlerCalls, std::vector{ended.error()});
  }
}

TEST(AppServerClientConnectionEnd, AFailedWriteEndsTheConnectionAndStopsTheReaderOnAnOpenPipe) {
  const VadedClientFailure writeFailure = VadedClientFailure::standardInputWriteFailed(EPIPE);
  const VadedClientFailure ended = VadedClientFailure::disconnected(Reason::standardInputWriteFailed(EPIPE));
  for (const bool failingRespond : {false, true}) {
    SCOPED_TRACE(failingRespond ? "respond" : "request");
    // Pipes of the test's own: the app-server side never reads, and never closes the client's output.
    TestPipe input;
    TestPipe output;
    ClientHarness harness;
    ASSERT_TRUE(harness.run(harness.client().connect(input.writeEnd, output.readEnd)));
    auto waiting = harness.start(harness.client().request("written", VadedJSONValue()));
    harness.run(harness.awaitState([&] {
      int unread = 0;
      return ::ioctl(input.readEnd, FIONREAD, &unread) == 0 && unread > 0;
    }));
    input.closeReadEnd();
    harness.run([&]() -> boost::asio::awaitable<void> {
      if (failingRespond) {
        EXPECT_EQ(co_await harness.client().respond(VadedRequestID::integer(1), VadedJSONValue()),
                  VoidResult(std::unexpected(writeFailure)));
      } else {
        EXPECT_EQ(co_await harness.request("failing"), RequestResult(std::unexpected(writeFailure)));
      }
      EXPECT_EQ(co_await harness.nextEvent(), NextResult(std::unexpected(ended)));
      co_await harness.within(harness.client().waitForReaderEnd());
    }());
    EXPECT_EQ(harness.finish(waiting), RequestResult(std::unexpected(ended)));
    EXPECT_EQ(harness.handlerCalls, std::vector{ended});
  }
}

TEST(AppServerClientConnectionEnd, ALineTheRuntimeNeverTakesEndsAtTheRequestsDeadlineAndEndsTheConnection) {
  StandInHarness harness(R"({"rules": [{"on": "notification", "method": "initialized", "do": [{"op": "stopReading"}]}]})");
  ASSERT_TRUE(harness.logged("stopped reading standard input"));
  const VadedClientFailure cutShort = VadedClientFailure::disconnected(Reason::standardInputWriteFailed(ECANCELED));
  foundation::VirtualClock clock;

  // 1 MiB: more than the pipe and the stand-in's last read take, so the line stays part-written.
  RequestResult large;
  auto request = harness.client().request("large", VadedJSONValue(std::string(1 << 20, 'x')));
  // Named: the coroutine outlives this statement and reads what the lambda refers to.
  auto sendLarge = [&]() -> boost::asio::awaitable<void> { large = co_await std::move(request); };
  auto deadline = harness.start(foundation::withTimeout(clock, std::chrono::seconds(5), sendLarge()));
  auto queued = harness.start(harness.client().request("queued", VadedJSONValue()));
  // The client's strand stays free while its writers wait.
  harness.run(harness.client().abandonPendingRequest(VadedRequestID::integer(99)));
  EXPECT_FALSE(foundation::test_support::isReady(deadline));
  EXPECT_FALSE(foundation::test_support::isReady(queued));

  clock.advance(std::chrono::seconds(5));
  EXPECT_FALSE(harness.finish(deadline));
  EXPECT_EQ(large, RequestResult(std::unexpected(VadedClientFailure::requestCancelled(VadedRequestID::integer(2), false))));
  EXPECT_EQ(harness.finish(queued), RequestResult(std::unexpected(cutShort)));
  EXPECT_EQ(harness.run(harness.nextEvent()), NextResult(std::unexpected(cutShort)));
  EXPECT_EQ(harness.handlerCalls, std::vector{cutShort});
  // Only the handshake reached the stand-in whole.
  EXPECT_EQ(harness.receivedAfterHandshake().find('\n'), std::string::npos);
}

TEST(AppServerClientConnectionEnd, StoppingFailsWaitersWithoutCallingTheHandlerAndOnlyTheFirstEndCounts) {
  StandInHarness harness(R"({"rules": [{"on": "request", "method": "slow", "do": [{"op": "hold"}]}]})");
  const VadedClientFailure shutdown = VadedClientFailure::disconnected(Reason::shutdown());
  const auto notConnected = std::unexpected(VadedClientFailure::notConnected());
  auto slow = harness.start(harness.client().request("slow", VadedJSONValue()));
  harness.run([&]() -> boost::asio::awaitable<void> {
    EXPECT_TRUE(co_await harness.request("ping"));
    co_await harness.client().disconnect(shutdown, false);
    co_await harness.client().disconnect(VadedClientFailure::disconnected(Reason::standardOutputClosed()), true);
    EXPECT_EQ(co_await harness.nextEvent(), NextResult(std::unexpected(shutdown)));
    EXPECT_EQ(co_await harness.request("after"), RequestResult(notConnected));
    EXPECT_EQ(co_await harness.client().respond(VadedRequestID::integer(1), VadedJSONValue()),
              VoidResult(notConnected));
    EXPECT_EQ(co_await harness.client().writeLine("{}\n"), VoidResult(notConnected));
    // The stand-in keeps its output open: the wake-up alone ends the reader.
    co_await harness.within(harness.client().waitForReaderEnd());
  }());
  EXPECT_EQ(harness.finish(slow), RequestResult(std::unexpected(shutdown)));
  EXPECT_TRUE(harness.handlerCalls.empty());
  EXPECT_EQ(harness.exitWithin(std::chrono::milliseconds(0)), std::nullopt);
}

TEST(AppServerClientConnectionEnd, ABuiltClientIsNotConnected) {
  ClientHarness harness;
  const auto notConnected = std::unexpected(VadedClientFailure::notConnected());
  harness.run([&]() -> boost::asio::awaitable<void> {
    EXPECT_EQ(co_await harness.request("early"), RequestResult(notConnected));
    EXPECT_EQ(co_await harness.client().writeLine("{}\n"), VoidResult(notConnected));
    EXPECT_EQ(co_await harness.client().respond(VadedRequestID::integer(1), VadedJSONValue()),
              VoidResult(notConnected));
    // Encoding comes first.
    EXPECT_EQ(co_await harness.client().respond(VadedRequestID::integer(1),
                                                VadedJSONValue(std::numeric_limits<double>::quiet_NaN())),
              VoidResult(std::unexpected(VadedClientFailure::protocolFailure(VadedProtocolFailure::invalidJSON()))));
    co_await harness.client().disconnect(VadedClientFailure::disconnected(Reason::shutdown()), true);
    co_await harness.within(harness.client().waitForReaderEnd());
  }());
  EXPECT_TRUE(harness.handlerCalls.empty());
}

}  // namespace
}  // namespace wayfern
