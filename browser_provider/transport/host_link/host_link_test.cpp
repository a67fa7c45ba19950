#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser_provider/transport/host_link/bridge_handshake.hpp"
#include "browser_provider/transport/host_link/host_channel.hpp"
#include "browser_provider/transport/host_link/host_socket.hpp"
#include "browser_provider/transport/host_link/testing/greeted_host.hpp"
#include "browser_provider/transport/host_link/testing/scripted_bridge_host.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using foundation::testing::TemporaryDirectory;
using testing::programFailureOf;
using testing::ScriptedBridgeHost;
using std::chrono::milliseconds;
using std::chrono::seconds;

using testing::GreetedHost;
using testing::greet;
using testing::json;
using testing::openChannel;
using testing::send;
using testing::kClientInstance;
using testing::kGeneration;

HostLinkDeadline in(milliseconds delay) { return HostLinkClock::now() + delay; }

TEST(HostLinkConnect, SocketPathsAnAddressNamesAreReachedAndTheDeadlineIsCheckedFirst) {
  const std::string shortPath = "/tmp/" + std::string(98, 'p');
  const std::string longPath = "/tmp/" + std::string(200, 'p') + "/h.sock";
  const std::string longFileName = "/tmp/" + std::string(110, 'p');
  const struct {
    std::string path;
    HostLinkDeadline deadline;
    BrowserProgramFailure failure;
  } cases[] = {
      {"", std::nullopt, BrowserProgramFailure::socketPathInvalid("")},
      {longFileName, std::nullopt, BrowserProgramFailure::socketPathInvalid(longFileName)},
      {shortPath, std::nullopt, BrowserProgramFailure::socketOperationFailed("connect", ENOENT)},
      {longPath, std::nullopt, BrowserProgramFailure::socketOperationFailed("connect", ENOENT)},
      {shortPath, HostLinkClock::now() - seconds(1), BrowserProgramFailure::browserCommandDeadlineExceeded("helper.connect")},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.path.size());
    auto connected = connectHostSocket(refusal.path, refusal.deadline);
    ASSERT_FALSE(connected.has_value());
    EXPECT_EQ(connected.error(), refusal.failure);
  }

  TemporaryDirectory root;
  const auto deep = root.path() / std::string(150, 'd');
  std::filesystem::create_directory(deep);
  const std::string path = (deep / "h.sock").string();
  const foundation::UniqueDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(foundation::bindUnixSocket(listener.get(), path), 0);
  ASSERT_EQ(::listen(listener.get(), 1), 0);
  auto connected = connectHostSocket(path, std::nullopt);
  ASSERT_TRUE(connected.has_value()) << connected.error().code();
  ::close(*connected);
}

TEST(HostLinkConnect, AHostWhoseBacklogIsFullIsGivenUpAfterTwoSecondsWhateverTheCallerAllows) {
  TemporaryDirectory root;
  const std::string path = (root.path() / "full.sock").string();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(foundation::bindUnixSocket(listener, path), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  // Connections nobody accepts fill the backlog, so the next connect waits.
  std::vector<int> waiting;
  for (int index = 0; index < 4; ++index) {
    auto filler = connectHostSocket(path, HostLinkClock::now() + milliseconds(50));
    if (!filler) break;
    waiting.push_back(*filler);
  }
  const auto started = HostLinkClock::now();
  auto connected = connectHostSocket(path, in(seconds(30)));
  const auto waited = HostLinkClock::now() - started;
  for (const int descriptor : waiting) ::close(descriptor);
  ::close(listener);
  ASSERT_FALSE(connected.has_value());
  EXPECT_EQ(connected.error(), BrowserProgramFailure::socketOperationFailed("connect", EAGAIN));
  EXPECT_GE(waited, milliseconds(1900));
  EXPECT_LT(waited, seconds(5));
}

TEST(HostLinkHandshake, AGreetedHostNamesItsSessionAndHearsTheRecordsIdentity) {
  const struct {
    std::string version;
  } versions[] = {{"2.0.0"}, {"1.0.0"}};
  for (const auto& version : versions) {
    SCOPED_TRACE(version.version);
    TemporaryDirectory root;
    ScriptedBridgeHost host(root.path(), {R"(publish {"bridgeProtocolVersion":")" + version.version + R"("})", "accept",
                                          "ready", "hold"});
    const auto record = host.published();
    auto descriptor = connectHostSocket(record.socketPath, in(seconds(30)));
    ASSERT_TRUE(descriptor.has_value());
    CorvaneZurireviHostChannel channel(*descriptor, nullptr);
    auto session = greet(*descriptor, record);
    ASSERT_TRUE(session.has_value()) << programFailureOf(session.error()).code() << " " << host.line();
    EXPECT_TRUE(foundation::Uuid::parse(*session).has_value());
    const std::string hello = host.line();
    ASSERT_TRUE(hello.starts_with("hello ")) << hello;
    const auto sent = json(hello.substr(6));
    EXPECT_EQ(*sent.findString("kind"), "bridge:hello");
    EXPECT_EQ(*sent.findString("protocolVersion"), version.version);
    EXPECT_EQ(*sent.findString("hostNonce"), record.hostNonce);
    EXPECT_EQ(*sent.findString("browserInstanceId"), record.browserInstanceID);
    EXPECT_EQ(*sent.findString("connectionId"), record.connectionID);
    EXPECT_EQ(*sent.findString("runtimeGeneration"), kGeneration);
    EXPECT_EQ(*sent.findString("clientInstanceId"), kClientInstance);
    EXPECT_TRUE(foundation::Uuid::isLowercaseText(*sent.findString("clientNonce")));
  }
}

TEST(HostLinkHandshake, AnswersThatDoNotEchoTheHelloOrAreNoFrameAreRefused) {
  const struct {
    std::string name;
    std::string handshake;
    BrowserProgramFailure failure;
  } cases[] = {
      {"another client nonce", R"(ready {"clientNonce":"00000000-0000-4000-8000-000000000000"})",
       BrowserProgramFailure::bridgeHandshakeInvalid("ready-identity-mismatch")},
      {"a session id that is no UUID", R"(ready {"bridgeSessionId":"session-1"})",
       BrowserProgramFailure::bridgeHandshakeInvalid("ready-identity-mismatch")},
      {"another kind", R"(ready {"kind":"bridge:hello"})", BrowserProgramFailure::bridgeHandshakeInvalid("ready-identity-mismatch")},
      {"a missing runtime generation", R"(ready {"runtimeGeneration":null})",
       BrowserProgramFailure::bridgeHandshakeInvalid("ready-identity-mismatch")},
      {"a number for the host nonce", R"(ready {"hostNonce":7})", BrowserProgramFailure::bridgeHandshakeInvalid("ready-identity-mismatch")},
      {"a frame of length 0", "raw 00000000", BrowserProgramFailure::bridgeHandshakeInvalid("frame-size-invalid")},
      {"a frame above 64 MiB and 64 KiB", "raw 01000404", BrowserProgramFailure::bridgeHandshakeInvalid("frame-size-invalid")},
      {"the host closing after the hello", "read\nclose", BrowserProgramFailure::bridgeDisconnected()},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    TemporaryDirectory root;
    GreetedHost greeted(root.path(), {"hold"}, refusal.handshake);
    auto descriptor = connectHostSocket(greeted.record.socketPath, std::nullopt);
    ASSERT_TRUE(descriptor.has_value());
    CorvaneZurireviHostChannel channel(*descriptor, nullptr);
    auto session = greet(*descriptor, greeted.record);
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(programFailureOf(session.error()), refusal.failure);
  }
}

TEST(HostLinkHandshake, TheVersionIsCheckedBeforeThePassedDeadlineAndTheDeadlineBeforeTheSocket) {
  const struct {
    std::string version;
    BrowserProgramFailure failure;
  } cases[] = {
      {"3.0.0", BrowserProgramFailure::bridgeHandshakeInvalid("unsupported-helper-protocol")},
      {"2.0.0", BrowserProgramFailure::browserCommandDeadlineExceeded("helper.handshake")},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.version);
    CorvaneZurireviBrowserDiscoveryRecord record;
    record.bridgeProtocolVersion = refusal.version;
    auto session = greet(-1, record, HostLinkClock::now() - seconds(1));
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(programFailureOf(session.error()), refusal.failure);
  }
}

TEST(HostLinkHandshake, ASilentHostIsGivenUpAfterTwoSecondsWhateverTheCallerAllows) {
  TemporaryDirectory root;
  ScriptedBridgeHost host(root.path(), {"publish", "accept", "hold"});
  const auto record = host.published();
  auto descriptor = connectHostSocket(record.socketPath, std::nullopt);
  ASSERT_TRUE(descriptor.has_value());
  CorvaneZurireviHostChannel channel(*descriptor, nullptr);
  const auto started = HostLinkClock::now();
  auto session = greet(*descriptor, record, in(seconds(30)));
  const auto waited = HostLinkClock::now() - started;
  ASSERT_FALSE(session.has_value());
  const auto failure = programFailureOf(session.error());
  // The receive time-out ran out, or the deadline had passed by the next read.
  EXPECT_TRUE(failure == BrowserProgramFailure::socketOperationFailed("helper.handshake.read", EAGAIN) ||
              failure == BrowserProgramFailure::browserCommandDeadlineExceeded("helper.handshake"))
      << failure.code();
  EXPECT_GE(waited, milliseconds(1900));
  EXPECT_LT(waited, seconds(5));
}

TEST(HostLinkFrames, ASilenceGivesUpTheRequestAndItsLateAnswerIsRecognisedWhenItComes) {
  TemporaryDirectory root;
  GreetedHost greeted(root.path(), {"read", "sleep 400", R"(send {"kind":"api:result","requestId":"$requestId","result":1})",
                                    "hold"});
  auto link = openChannel(greeted);
  auto& channel = *link;
  send(channel, R"({"kind":"api:call","requestId":"7"})");
  const auto started = HostLinkClock::now();
  auto silent = channel.awaitFrame("7", "tabs.query", in(milliseconds(150)), true, false);
  ASSERT_FALSE(silent.has_value());
  EXPECT_EQ(programFailureOf(silent.error()), BrowserProgramFailure::browserCommandDeadlineExceeded("tabs.query"));
  // The socket's time-outs still allow the rest of the handshake's two seconds: a read bounded by them
  // would wait that long.
  EXPECT_LT(HostLinkClock::now() - started, milliseconds(1500)) << "the deadline is kept by poll, not the time-out";
  EXPECT_GE(channel.descriptor(), 0) << "a silence keeps the socket";
  EXPECT_EQ(channel.abandonedRequestCount(), 1u);
  auto late = channel.awaitFrame("8", "tabs.query", in(kWaitLimit), true, false);
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(*late->findString("requestId"), "7");
  EXPECT_TRUE(channel.takeAbandonedRequest("7"));
  EXPECT_FALSE(channel.takeAbandonedRequest("7")) << "one late answer is dropped, not every later one";
}

TEST(HostLinkFrames, FramesThatCannotBeReadCloseTheSocket) {
  const struct {
    std::string name;
    std::vector<std::string> steps;
    bool polling;
    std::optional<BrowserProgramFailure> failure;  // nothing: the parser's refusal
  } cases[] = {
      {"length 0", {"raw 00000000", "hold"}, true,
       BrowserProgramFailure::resourceLimit(BrowserProgramResource::bridgeFrameBytes, kBridgeFrameBytes)},
      {"length 67,174,401", {"raw 01000404", "hold"}, false,
       BrowserProgramFailure::resourceLimit(BrowserProgramResource::bridgeFrameBytes, kBridgeFrameBytes)},
      {"a body that is no JSON", {"raw 050000007b6e6f7065", "hold"}, true, std::nullopt},
      {"the host closing", {"close", "hold"}, true, BrowserProgramFailure::bridgeDisconnected()},
      {"half a frame then silence", {"raw 0a0000007b22", "hold"}, true,
       BrowserProgramFailure::browserCommandDeadlineExceeded("tabs.query")},
      {"half a frame then the host closing", {"raw 0a0000007b22", "close", "hold"}, true, BrowserProgramFailure::bridgeDisconnected()},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    TemporaryDirectory root;
    GreetedHost greeted(root.path(), refusal.steps);
    int resets = 0;
    auto link = openChannel(greeted, [&] { ++resets; });
    auto& channel = *link;
    auto frame = channel.awaitFrame("1", "tabs.query", in(milliseconds(300)), refusal.polling, false);
    ASSERT_FALSE(frame.has_value());
    if (refusal.failure) {
      EXPECT_EQ(programFailureOf(frame.error()), *refusal.failure);
    } else {
      EXPECT_TRUE(std::holds_alternative<BrowserProgramJSONDecodeFailure>(frame.error()));
    }
    EXPECT_EQ(channel.descriptor(), -1);
    EXPECT_TRUE(channel.idlePumpStopRequested());
    EXPECT_EQ(resets, 1);
    channel.closeSocket();
    EXPECT_EQ(resets, 1) << "closing twice resets once";
  }
}

TEST(HostLinkFrames, AFrameBegunBeforeAShortDeadlineIsReadWholeAndTheSocketStays) {
  TemporaryDirectory root;
  // {"a":"bc"} in two pieces, the second well after the reader's deadline.
  GreetedHost greeted(root.path(), {"raw 0a0000007b22", "sleep 300", "raw 61223a226263227d", "hold"});
  auto link = openChannel(greeted);
  auto& channel = *link;
  auto frame = channel.awaitFrame("1", "api.event.poll", in(milliseconds(100)), true, false);
  ASSERT_TRUE(frame.has_value()) << programFailureOf(frame.error()).code();
  EXPECT_EQ(*frame->findString("a"), "bc");
  EXPECT_GE(channel.descriptor(), 0);
}

TEST(HostLinkFrames, ABlockingReadTimingOutIsTheOperationsDeadline) {
  TemporaryDirectory root;
  GreetedHost greeted(root.path(), {"hold"});
  auto link = openChannel(greeted);
  auto& channel = *link;
  ASSERT_TRUE(configureSocketTimeouts(channel.descriptor(), 0.2));
  auto frame = channel.awaitFrame("1", "tabs.query", std::nullopt, true, false);
  ASSERT_FALSE(frame.has_value());
  EXPECT_EQ(programFailureOf(frame.error()), BrowserProgramFailure::browserCommandDeadlineExceeded("tabs.query"));
  EXPECT_EQ(channel.descriptor(), -1);
}

TEST(HostLinkFrames, ASilenceWithClipboardAnswersPendingClosesTheSocketAsOutcomeUnknown) {
  TemporaryDirectory root;
  GreetedHost greeted(root.path(), {"hold"});
  auto link = openChannel(greeted);
  auto& channel = *link;
  auto frame = channel.awaitFrame("1", "tabs.query", in(milliseconds(100)), true, true);
  ASSERT_FALSE(frame.has_value());
  EXPECT_EQ(programFailureOf(frame.error()),
            BrowserProgramFailure::zurireviResponseInvalid("clipboard.respond", "dispatched-response-deadline-outcome-unknown"));
  EXPECT_EQ(channel.descriptor(), -1);
  EXPECT_EQ(channel.abandonedRequestCount(), 0u);
}

TEST(HostLinkFrames, ADuplicatedAnswerIsNotTheAnswerOfTheNextRequest) {
  TemporaryDirectory root;
  GreetedHost greeted(root.path(), {"read", R"(send {"kind":"api:result","requestId":"$requestId","result":{"tabs":[]}})",
                                    R"(send {"kind":"api:result","requestId":"$requestId","result":{"tabs":[]}})", "hold"});
  auto link = openChannel(greeted);
  auto& channel = *link;
  send(channel, R"({"kind":"api:call","requestId":"1"})");
  auto first = channel.awaitFrame("1", "tabs.query", in(kWaitLimit), true, false);
  ASSERT_TRUE(first.has_value());
  auto result = channel.parseResult(*first, "1", "tabs.query", ZurireviResultContract::value);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, json(R"({"tabs":[]})"));
  auto duplicate = channel.awaitFrame("2", "tabs.get", in(kWaitLimit), true, false);
  ASSERT_TRUE(duplicate.has_value());
  auto refused = channel.parseResult(*duplicate, "2", "tabs.get", ZurireviResultContract::value);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), BrowserProgramFailure::zurireviResponseInvalid("tabs.get", "bridge-envelope-or-correlation-invalid"));
  EXPECT_EQ(channel.descriptor(), -1);
}

// A channel on one end of a socket pair, for the rules that read nothing from the peer.
struct PairedChannel {
  PairedChannel() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw std::runtime_error("socketpair");
    peer = ends[1];
    channel.emplace(ends[0], nullptr);
  }
  ~PairedChannel() { ::close(peer); }
  int peer;
  std::optional<CorvaneZurireviHostChannel> channel;
};

TEST(HostLinkResults, OperatorAnswersAreResultsHostErrorsOrRefusalsThatClose) {
  const struct {
    std::string name;
    std::string message;
    ZurireviResultContract contract;
    std::expected<BrowserProgramJSONValue, BrowserProgramFailure> outcome;
    bool open;
  } cases[] = {
      {"a value", R"({"kind":"api:result","requestId":"5","result":[1]})", ZurireviResultContract::value, json("[1]"), true},
      {"null as a value", R"({"kind":"api:result","requestId":"5","result":null})", ZurireviResultContract::value,
       json("null"), true},
      {"a value missing", R"({"kind":"api:result","requestId":"5"})", ZurireviResultContract::value,
       std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("tabs.get", "result-missing")), false},
      {"void without a result", R"({"kind":"api:result","requestId":"5"})", ZurireviResultContract::voidResult, json("null"), true},
      {"void with null", R"({"kind":"api:result","requestId":"5","result":null})", ZurireviResultContract::voidResult,
       json("null"), true},
      {"void with false", R"({"kind":"api:result","requestId":"5","result":false})", ZurireviResultContract::voidResult,
       std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("tabs.get", "void-result-unexpected")), false},
      {"a host error", R"({"kind":"api:error","requestId":"5","code":"TARGET_GONE","message":"gone"})",
       ZurireviResultContract::value, std::unexpected(BrowserProgramFailure::zurireviAPIError("TARGET_GONE", "gone")), true},
      {"a host error with a numeric message", R"({"kind":"api:error","requestId":"5","code":"BUSY","message":3})",
       ZurireviResultContract::value,
       std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("tabs.get", "error-fields-invalid")), false},
      {"another request's answer", R"({"kind":"api:result","requestId":"4","result":1})", ZurireviResultContract::value,
       std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("tabs.get", "bridge-envelope-or-correlation-invalid")), false},
      {"a numeric request id", R"({"kind":"api:result","requestId":5,"result":1})", ZurireviResultContract::value,
       std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("tabs.get", "bridge-envelope-or-correlation-invalid")), false},
      {"no kind", R"({"requestId":"5","result":1})", ZurireviResultContract::value,
       std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("tabs.get", "bridge-envelope-or-correlation-invalid")), false},
      {"an event", R"({"kind":"api:event","requestId":"5"})", ZurireviResultContract::value,
       std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("tabs.get", "unexpected-operator-kind")), false},
  };
  for (const auto& answer : cases) {
    SCOPED_TRACE(answer.name);
    PairedChannel paired;
    const auto outcome = paired.channel->parseResult(json(answer.message), "5", "tabs.get", answer.contract);
    EXPECT_EQ(outcome, answer.outcome);
    EXPECT_EQ(paired.channel->descriptor() >= 0, answer.open);
  }
}

TEST(HostLinkResults, SixtyFourRequestsCanBeGivenUpAndTheNextClosesTheSocket) {
  PairedChannel paired;
  for (int index = 1; index <= 64; ++index) ASSERT_TRUE(paired.channel->abandonRequest(std::to_string(index)));
  EXPECT_GE(paired.channel->descriptor(), 0);
  auto sixtyFifth = paired.channel->abandonRequest("65");
  ASSERT_FALSE(sixtyFifth.has_value());
  EXPECT_EQ(sixtyFifth.error(), BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserSubcalls, 64));
  EXPECT_EQ(paired.channel->descriptor(), -1);
  EXPECT_EQ(paired.channel->abandonedRequestCount(), 0u) << "closing forgets the ids of the closed socket";
}

TEST(HostLinkDeadlines, PollTimeOutsAndCapsFollowTheirRoundingAndLimits) {
  const struct {
    double seconds;
    int milliseconds;
  } polls[] = {{0.0000001, 1}, {0.0011, 2}, {1.0, 1000}, {1e12, 2'147'483'647}};
  for (const auto& poll : polls) EXPECT_EQ(pollMilliseconds(poll.seconds), poll.milliseconds) << poll.seconds;
  const auto now = HostLinkClock::now();
  EXPECT_EQ(cappedDeadline(now + seconds(30), now), now + seconds(2));
  EXPECT_EQ(cappedDeadline(std::nullopt, now), now + seconds(2));
  EXPECT_EQ(cappedDeadline(now + milliseconds(500), now), now + milliseconds(500));
  EXPECT_FALSE(secondsRemaining(now, now).has_value());
}

TEST(HostLinkDeadlines, SocketTimeOutsAreNeverBelowAMillisecondAndAPassedDeadlineLeavesThemAsTheyWere) {
  PairedChannel paired;
  const int socket = paired.channel->descriptor();
  auto receiveTimeOut = [socket] {
    ::timeval value{};
    ::socklen_t length = sizeof value;
    ::getsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &value, &length);
    return value.tv_sec * 1'000'000 + value.tv_usec;
  };
  ASSERT_TRUE(configureSocketTimeouts(socket, 0));
  EXPECT_GE(receiveTimeOut(), 1000);
  ASSERT_TRUE(configureSocketTimeouts(socket, 2.5));
  EXPECT_EQ(receiveTimeOut(), 2'500'000);
  auto passed = configureSocketTimeoutsForDeadline(socket, HostLinkClock::now() - seconds(1), "tabs.get");
  ASSERT_FALSE(passed.has_value());
  EXPECT_EQ(passed.error(), BrowserProgramFailure::browserCommandDeadlineExceeded("tabs.get"));
  EXPECT_EQ(receiveTimeOut(), 2'500'000);
  EXPECT_EQ(configureSocketTimeouts(-1, 1).error(), BrowserProgramFailure::socketOperationFailed("configure-timeout", EBADF));
}

}  // namespace
}  // namespace browser_provider
