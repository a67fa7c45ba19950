#include "app/agent_runtime/client/macos_vaded_app_server_client.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>

#include <sys/ioctl.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>

#include "app/agent_runtime/client/app_server_client_test_harness.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using testing::ClientLimits;
using testing::StandInHarness;
using RequestResult = std::expected<VadedJSONValue, VadedClientFailure>;
using NextResult = MacOSVadedClientEventQueue::NextResult;

VadedJSONValue object(std::initializer_list<std::pair<const std::string, VadedJSONValue>> members) {
  return VadedJSONValue(VadedJSONObject(members));
}

// What the stand-in answers by default: the request's method and parameters.
VadedJSONValue echo(const std::string& method, const VadedJSONValue& params) {
  return object({{"method", method}, {"params", params}});
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The sequence number of one of the stand-in's flood notifications.
std::optional<std::int64_t> floodSequence(const NextResult& event) {
  if (!event || !*event) return std::nullopt;
  const auto* notification = std::get_if<VadedClientEvent::Notification>(&(*event)->payload());
  if (notification == nullptr || notification->method != "stand-in/flood" || !notification->params) return std::nullopt;
  const VadedJSONValue* sequence = notification->params->find("sequence");
  if (sequence == nullptr || sequence->ifInteger() == nullptr) return std::nullopt;
  return *sequence->ifInteger();
}

TEST(AppServerClient, AnswersRequestsByIdFromTwoAndWritesCanonicalLines) {
  StandInHarness harness("{}");
  const VadedJSONValue first = object({{"b", 2}, {"a", "x/y"}});
  const VadedJSONValue second(VadedJSONArray{1, 2.5, nullptr});
  harness.run([&]() -> boost::asio::awaitable<void> {
    EXPECT_EQ(co_await harness.request("echo/first", first), RequestResult(echo("echo/first", first)));
    // Connecting again changes nothing.
    EXPECT_TRUE(co_await harness.client().connect(-1, -1));
    EXPECT_EQ(co_await harness.request("echo/second", second), RequestResult(echo("echo/second", second)));
  }());
  EXPECT_EQ(harness.receivedAfterHandshake(),
            "{\"id\":2,\"method\":\"echo/first\",\"params\":{\"a\":\"x/y\",\"b\":2}}\n"
            "{\"id\":3,\"method\":\"echo/second\",\"params\":[1,2.5,null]}\n");
}

TEST(AppServerClient, ARequestThatDoesNotEncodeFailsAndStillConsumesItsId) {
  StandInHarness harness("{}");
  harness.run([&]() -> boost::asio::awaitable<void> {
    const VadedJSONValue infinite(std::numeric_limits<double>::infinity());
    EXPECT_EQ(co_await harness.request("bad/params", infinite),
              RequestResult(std::unexpected(VadedClientFailure::protocolFailure(VadedProtocolFailure::invalidJSON()))));
    EXPECT_EQ(
        co_await harness.request("", VadedJSONValue()),
        RequestResult(std::unexpected(VadedClientFailure::protocolFailure(VadedProtocolFailure::invalidMethod()))));
    // A number inside 129 arrays: one container more than the harness codec's depth limit of 128.
    VadedJSONValue tooDeep(1);
    for (int level = 0; level < 129; ++level) tooDeep = VadedJSONValue(VadedJSONArray{tooDeep});
    EXPECT_EQ(co_await harness.request("deep/params", tooDeep),
              RequestResult(std::unexpected(
                  VadedClientFailure::protocolFailure(VadedProtocolFailure::maximumDepthExceeded(128)))));
    EXPECT_TRUE(co_await harness.request("after"));
  }());
  EXPECT_EQ(harness.receivedAfterHandshake(), "{\"id\":5,\"method\":\"after\",\"params\":{}}\n");
}

TEST(AppServerClient, WritesConcurrentRequestsWholeOneAfterAnother) {
  StandInHarness harness("{}");
  // Each line is several times the pipe's capacity, so each takes many writes.
  std::vector<std::future<RequestResult>> answers;
  std::set<std::string> expectedLines;
  for (int i = 0; i < 6; ++i) {
    const std::string method = "concurrent/" + std::to_string(i);
    const VadedJSONValue params = object({{"fill", std::string(300'000, static_cast<char>('a' + i))}});
    expectedLines.insert("{\"id\":" + std::to_string(i + 2) + ",\"method\":\"" + method +
                         "\",\"params\":" + *foundation::writeJson(params) + "}");
    answers.push_back(harness.start(harness.request(method, params)));
  }
  for (int i = 0; i < 6; ++i) {
    const VadedJSONValue params = object({{"fill", std::string(300'000, static_cast<char>('a' + i))}});
    EXPECT_EQ(harness.finish(answers[static_cast<std::size_t>(i)]),
              RequestResult(echo("concurrent/" + std::to_string(i), params)));
  }
  const std::vector<std::string> received = linesOf(harness.receivedAfterHandshake());
  EXPECT_EQ(std::set<std::string>(received.begin(), received.end()), expectedLines);
  EXPECT_EQ(received.size(), expectedLines.size());
}

TEST(AppServerClient, HandsServerMessagesToTheConsumerInOrderAndAnswersWithTheIdAsReceived) {
  StandInHarness harness(R"({"rules": [
    {"on": "notification", "method": "initialized", "do": [
      {"op": "notify", "method": "note/plain"},
      {"op": "request", "id": "approval-1", "method": "item/approve", "params": {"item": 1}},
      {"op": "notify", "method": "note/null", "params": null},
      {"op": "request", "id": 7, "method": "tool/call"},
      {"op": "notify", "method": "note/object", "params": {"x": [1, 2]}}]},
    {"on": "reply", "id": "approval-1", "do": [{"op": "notify", "method": "replied/string"}]},
    {"on": "reply", "id": 7, "do": [{"op": "notify", "method": "replied/integer"}]}
  ]})");
  // Built outside the coroutine: g++ 12 cannot keep an initializer list's array in a coroutine frame.
  const std::vector<VadedClientEvent> expected = {
      VadedClientEvent::notification("note/plain", std::nullopt),
      VadedClientEvent::serverRequest(VadedRequestID::string("approval-1"), "item/approve", object({{"item", 1}})),
      VadedClientEvent::notification("note/null", VadedJSONValue()),
      VadedClientEvent::serverRequest(VadedRequestID::integer(7), "tool/call", std::nullopt),
      VadedClientEvent::notification("note/object", object({{"x", VadedJSONValue(VadedJSONArray{1, 2})}})),
  };
  const VadedJSONValue approved = object({{"approved", true}});
  const VadedJSONValue ok = object({{"ok", 1}});
  harness.run([&]() -> boost::asio::awaitable<void> {
    for (const VadedClientEvent& event : expected) EXPECT_EQ(co_await harness.nextEvent(), event);

    EXPECT_TRUE(co_await harness.client().respond(VadedRequestID::string("approval-1"), approved));
    EXPECT_EQ(co_await harness.nextEvent(), VadedClientEvent::notification("replied/string", std::nullopt));
    EXPECT_TRUE(co_await harness.client().respond(VadedRequestID::integer(7), ok));
    EXPECT_EQ(co_await harness.nextEvent(), VadedClientEvent::notification("replied/integer", std::nullopt));
  }());
  EXPECT_EQ(harness.receivedAfterHandshake(),
            "{\"id\":\"approval-1\",\"result\":{\"approved\":true}}\n"
            "{\"id\":7,\"result\":{\"ok\":1}}\n");
}

TEST(AppServerClient, TheAnswerToACancelledRequestArrivesAsALateResponseWithItsOrigin) {
  struct Case {
    std::string release;
    VadedLateResponseOutcome outcome;
  };
  const Case cases[] = {
      {R"("result": {"late": true})", VadedLateResponseOutcome::result(object({{"late", true}}))},
      {R"("error": {"code": -7, "message": "too late", "data": [1]})",
       VadedLateResponseOutcome::serverError(-7, "too late", VadedJSONValue(VadedJSONArray{1}))},
      {R"("error": {"code": 3, "message": ""})", VadedLateResponseOutcome::serverError(3, "", std::nullopt)},
  };
  for (const Case& c : cases) {
    StandInHarness harness(R"({"rules": [
      {"on": "request", "method": "slow", "do": [{"op": "hold", "label": "slow"}]},
      {"on": "request", "method": "go", "do": [{"op": "release", "label": "slow", )" +
                           c.release + "}]}]}");
    const VadedRequestOriginID origin{foundation::Uuid::random()};
    boost::asio::cancellation_signal cancel;
    auto slow = harness.start(harness.client().request("slow", VadedJSONValue(), origin), cancel.slot());
    // Answered in order, so "slow" has been written once "ping" is answered.
    EXPECT_TRUE(harness.run(harness.request("ping")));
    cancel.emit(boost::asio::cancellation_type::terminal);
    EXPECT_EQ(harness.finish(slow),
              RequestResult(std::unexpected(VadedClientFailure::requestCancelled(VadedRequestID::integer(2), true))));

    harness.run([&]() -> boost::asio::awaitable<void> {
      EXPECT_TRUE(co_await harness.request("go"));
      EXPECT_EQ(co_await harness.nextEvent(),
                VadedClientEvent::lateResponse(VadedRequestID::integer(2), origin, c.outcome));
    }());
  }
}

TEST(AppServerClient, ARequestCancelledBeforeItsLineIsWrittenLeavesNothingBehind) {
  StandInHarness harness("{}");
  foundation::OneShot<bool> neverResumed;
  boost::asio::cancellation_signal cancel;
  // A caller that keeps running after its cancellation, and only then sends.
  auto caller = [&]() -> boost::asio::awaitable<RequestResult> {
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    try {
      co_await neverResumed.wait();
    } catch (const boost::system::system_error&) {
    }
    co_return co_await harness.client().request("never/written", VadedJSONValue());
  };
  auto cancelledCaller = harness.start(caller(), cancel.slot());
  cancel.emit(boost::asio::cancellation_type::terminal);
  EXPECT_EQ(harness.finish(cancelledCaller),
            RequestResult(std::unexpected(VadedClientFailure::requestCancelled(VadedRequestID::integer(2), false))));
  EXPECT_TRUE(harness.run(harness.request("written")));
  EXPECT_EQ(harness.receivedAfterHandshake(), "{\"id\":3,\"method\":\"written\",\"params\":{}}\n");
}

TEST(AppServerClient, PendingRequestsAreBoundedWithAbandonedOnesCounted) {
  StandInHarness harness(R"({"rules": [
    {"on": "request", "method": "slow", "do": [{"op": "hold"}]},
    {"on": "notification", "method": "test/release", "do": [{"op": "release", "result": "released"}]}
  ]})",
                         ClientLimits{.maximumPendingRequestCount = 2});
  const auto refused = RequestResult(std::unexpected(VadedClientFailure::pendingRequestCapacityExceeded(2)));
  boost::asio::cancellation_signal cancel;
  auto abandoned = harness.start(harness.client().request("slow", VadedJSONValue()), cancel.slot());
  auto waiting = harness.start(harness.client().request("slow", VadedJSONValue()));
  EXPECT_EQ(harness.run(harness.request("refused")), refused);
  cancel.emit(boost::asio::cancellation_type::terminal);
  EXPECT_EQ(harness.finish(abandoned),
            RequestResult(std::unexpected(VadedClientFailure::requestCancelled(VadedRequestID::integer(2), true))));
  EXPECT_EQ(harness.run(harness.request("refused")), refused);

  harness.run([&]() -> boost::asio::awaitable<void> {
    EXPECT_TRUE(co_await harness.client().writeLine("{\"method\":\"test/release\"}\n"));
    EXPECT_EQ(co_await harness.nextEvent(),
              VadedClientEvent::lateResponse(VadedRequestID::integer(2), std::nullopt,
                                             VadedLateResponseOutcome::result("released")));
  }());
  EXPECT_EQ(harness.finish(waiting), RequestResult("released"));
  // Refusals for capacity consumed no id.
  EXPECT_EQ(harness.run(harness.request("accepted")),
            RequestResult(echo("accepted", VadedJSONValue(VadedJSONObject{}))));
  EXPECT_EQ(harness.receivedAfterHandshake(),
            "{\"id\":2,\"method\":\"slow\",\"params\":null}\n"
            "{\"id\":3,\"method\":\"slow\",\"params\":null}\n"
            "{\"method\":\"test/release\"}\n"
            "{\"id\":4,\"method\":\"accepted\",\"params\":{}}\n");
}

TEST(AppServerClient, AFullEventQueueHoldsTheReaderBackAndLosesNothing) {
  constexpr std::int64_t floodCount = 3'000;
  StandInHarness harness(R"({"rules": [{"on": "notification", "method": "initialized", "do": [
    {"op": "flood", "count": 3000, "bytes": 300}]}]})",
                         ClientLimits{.queueCapacity = 16});
  harness.run([&]() -> boost::asio::awaitable<void> {
    co_await harness.awaitState([&] { return harness.events().isProducerWaiting(); });
    // The reader waits for the consumer, so the stand-in's output stays in the pipe.
    int unread = 0;
    co_await harness.awaitState(
        [&] { return ::ioctl(harness.child().standardOutput(), FIONREAD, &unread) == 0 && unread > 0; });
    EXPECT_TRUE(harness.events().isProducerWaiting());

    for (std::int64_t i = 0; i < floodCount; ++i) {
      const NextResult event = co_await harness.nextEvent();
      const std::optional<std::int64_t> sequence = floodSequence(event);
      EXPECT_EQ(sequence, i);
      if (sequence != i) co_return;
    }
  }());
}

TEST(AppServerClientDeathTest, APendingLimitBelowOneStopsTheApplication) {
  boost::asio::io_context io;
  EXPECT_DEATH(MacOSVadedAppServerClient::create(io.get_executor(), VadedJSONLCodec(1, 1, 1),
                                                 std::make_shared<MacOSVadedClientEventQueue>(1), nullptr, 0),
               "pending request limit");
}

}  // namespace
}  // namespace wayfern
