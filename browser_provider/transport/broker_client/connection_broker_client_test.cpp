#include "browser_provider/transport/broker_client/connection_broker_client.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "browser_provider/transport/broker_client/testing/scripted_broker.hpp"
#include "browser_provider/transport/broker_failure/broker_response_outcome.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using foundation::JsonArray;
using foundation::JsonObject;
using foundation::testing::TemporaryDirectory;
using testing::BrokerPeer;
using testing::kScriptedBrokerGeneration;
using testing::ScriptedBroker;

constexpr std::string_view kNonce = "broker-nonce-for-tests";
constexpr std::string_view kInitialClientID = "5D0C2E1A-7B3F-4E8C-9A61-0F2B3C4D5E6F";
const BrowserConnectionBrokerTarget kTarget{"instance-1", "connection-1"};

BrokerClientSettings settingsFor(const std::string& path) {
  return {path, std::string(kNonce), std::nullopt, std::string(kInitialClientID)};
}

BrowserProgramFailure brokerInvalid(std::string_view evidence) {
  return BrowserProgramFailure::zurireviResponseInvalid("browser.connectionBroker", std::string(evidence));
}

BrowserProgramFailure wrapped(BrowserProgramFailure cause, std::string operation, bool written) {
  return BrowserProgramFailure::inConnectionBroker(std::move(cause), std::move(operation), written);
}

void answer(const BrokerPeer& peer, const BrokerRequest& request, BrowserProgramJSONValue result) {
  peer.send(toJSON(BrokerResponse{request.clientID, request.requestID, BrokerResponse::Result{std::move(result)}}));
}

// A broker that greets and then answers every request with its own arguments.
void echoBroker(const BrokerPeer& peer) {
  const std::string clientID = peer.acceptHello();
  while (auto request = peer.readRequest(clientID)) answer(peer, *request, request->arguments);
}

TEST(ConnectionBrokerClientSettings, RefusesBeforeTouchingTheFileSystem) {
  const std::string longNonce(1025, 'n');
  const struct {
    BrokerClientSettings settings;
    std::string_view word;
  } cases[] = {
      {{std::nullopt, std::string(kNonce), std::nullopt, "c"}, "connection-broker-not-configured"},
      {{"", std::string(kNonce), std::nullopt, "c"}, "connection-broker-not-configured"},
      {{"/nonexistent/broker.sock", std::nullopt, std::nullopt, "c"}, "connection-broker-not-configured"},
      {{"/nonexistent/broker.sock", "", std::nullopt, "c"}, "connection-broker-not-configured"},
      {{"/nonexistent/broker.sock", longNonce, std::nullopt, "c"}, "connection-broker-not-configured"},
      {{"/nonexistent/broker.sock", std::string(kNonce), "not-a-uuid", "c"}, "connection-broker-generation-invalid"},
      {{"/nonexistent/broker.sock", std::string(kNonce), std::string(kScriptedBrokerGeneration) + " ", "c"},
       "connection-broker-generation-invalid"},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.word);
    CorvaneZurireviBrowserConnectionBrokerClient client(refusal.settings);
    auto result = client.request("connections.list", std::nullopt, {});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), wrapped(BrowserProgramFailure::bridgeHandshakeInvalid(std::string(refusal.word)),
                                      "connections.list", false));
    EXPECT_TRUE(result.error().brokerRequestNotFullyWritten());
  }
}

TEST(ConnectionBrokerClientSettings, EnvironmentVariablesAreTakenAsTheyAre) {
  const auto settings = brokerClientSettingsFrom(
      {{std::string(kBrokerSocketVariable), "/run/broker.sock"}, {std::string(kBrokerNonceVariable), "n"}}, "id");
  EXPECT_EQ(settings.socketPath, "/run/broker.sock");
  EXPECT_EQ(settings.nonce, "n");
  EXPECT_EQ(settings.expectedGeneration, std::nullopt);
  EXPECT_EQ(settings.initialClientID, "id");
}

TEST(ConnectionBrokerClientTimeouts, SentTimeoutIsClampedAndTheAnswerMayTakeItPlusTheMargin) {
  using std::chrono::milliseconds;
  const struct {
    foundation::Json timeout;
    foundation::Json sent;
    milliseconds wait;
  } cases[] = {
      {1, 1, milliseconds(2'001)},
      {25'000, 25'000, milliseconds(27'000)},
      {120'000, 120'000, milliseconds(122'000)},
      {120'001, 120'000, milliseconds(122'000)},
      {2'147'483'647, 120'000, milliseconds(122'000)},
      {18'446'744'073'709'551'615ULL, 120'000, milliseconds(122'000)},
      {"soon", "soon", milliseconds(10'000)},
  };
  for (const auto& rule : cases) {
    const JsonObject sent = brokerRequestArguments({{"timeoutMs", rule.timeout}, {"tabId", 7}});
    EXPECT_EQ(sent.at("timeoutMs"), rule.sent);
    EXPECT_EQ(sent.at("tabId"), foundation::Json(7));
    EXPECT_EQ(brokerAnswerWait(sent), rule.wait);
  }
  EXPECT_EQ(brokerAnswerWait({}), milliseconds(10'000));
}

TEST(ConnectionBrokerClientSocket, SocketPathsMustBeThisUsersPrivateSockets) {
  TemporaryDirectory directory;
  const std::filesystem::path root = directory.path();
  std::filesystem::create_directory(root / "open");
  ScriptedBroker open(root / "open", echoBroker, 0660);
  const std::string regular = (root / "regular").string();
  foundation::testing::writeTestFile(regular, "x");
  ::chmod(regular.c_str(), 0600);
  const std::string link = (root / "link").string();
  ASSERT_EQ(::symlink(open.path().c_str(), link.c_str()), 0);
  const std::string tooLong = "/tmp/" + std::string(99, 'p');
  for (const std::string& path : {tooLong, regular, open.path(), link, (root / "missing").string()}) {
    SCOPED_TRACE(path);
    CorvaneZurireviBrowserConnectionBrokerClient client(settingsFor(path));
    auto result = client.request("connections.list", std::nullopt, {});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), wrapped(BrowserProgramFailure::socketPathInvalid(path), "connections.list", false));
  }
  EXPECT_EQ(open.connections(), 0);
}

TEST(ConnectionBrokerClientGreeting, ReadyFramesThatDoNotAnswerThisClientAreRefused) {
  const std::string lowerClient = "5d0c2e1a-7b3f-4e8c-9a61-0f2b3c4d5e6f";
  std::string upperGeneration(kScriptedBrokerGeneration);
  std::ranges::transform(upperGeneration, upperGeneration.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const struct {
    std::string_view name;
    BrowserProgramJSONValue ready;
    std::optional<std::string> expected;
  } cases[] = {
      {"other client", toJSON(BrokerReady{"another-client", std::string(kScriptedBrokerGeneration)}), std::nullopt},
      {"numeric version",
       JsonObject{{"kind", "broker:ready"}, {"protocolVersion", 1}, {"clientId", lowerClient},
                  {"brokerGeneration", std::string(kScriptedBrokerGeneration)}},
       std::nullopt},
      {"generation not a uuid", toJSON(BrokerReady{lowerClient, "generation"}), std::nullopt},
      {"generation differs in case", toJSON(BrokerReady{lowerClient, upperGeneration}),
       std::string(kScriptedBrokerGeneration)},
      {"not json object", BrowserProgramJSONValue("ready"), std::nullopt},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    TemporaryDirectory directory;
    bool closed = false;
    {
      ScriptedBroker broker(directory.path(), [&](const BrokerPeer& peer) {
        (void)peer.read();
        peer.send(refusal.ready);
        closed = peer.closedWithin(5'000);
      });
      auto settings = settingsFor(broker.path());
      settings.expectedGeneration = refusal.expected;
      CorvaneZurireviBrowserConnectionBrokerClient client(settings);
      auto result = client.request("connections.list", std::nullopt, {});
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(),
                wrapped(BrowserProgramFailure::bridgeHandshakeInvalid("connection-broker-ready-invalid"),
                        "connections.list", false));
      EXPECT_EQ(client.connectedClientID(), std::nullopt);
    }
    EXPECT_TRUE(closed);
  }
}

TEST(ConnectionBrokerClientRequest, GreetsOnceAndSendsTheRequestAsTheBrokerReadsIt) {
  TemporaryDirectory directory;
  std::vector<BrokerRequest> seen;
  std::string helloClient;
  ScriptedBroker broker(directory.path(), [&](const BrokerPeer& peer) {
    helloClient = peer.acceptHello();
    while (auto request = peer.readRequest(helloClient)) {
      seen.push_back(*request);
      if (seen.size() == 1) {
        answer(peer, *request, JsonObject{{"value", 1}});
      } else {
        peer.send(JsonObject{{"kind", "broker:response"}, {"requestId", request->requestID}, {"ok", true}});
      }
    }
  });
  auto settings = settingsFor(broker.path());
  settings.expectedGeneration = std::string(kScriptedBrokerGeneration);
  CorvaneZurireviBrowserConnectionBrokerClient client(settings);
  auto first = client.request("connection.call", kTarget, {{"timeoutMs", 500'000}, {"method", "Page.reload"}});
  ASSERT_TRUE(first.has_value()) << first.error().code();
  EXPECT_EQ(*first, BrowserProgramJSONValue(JsonObject{{"value", 1}}));
  auto second = client.request("connections.list", std::nullopt, {});
  ASSERT_TRUE(second.has_value()) << second.error().code();
  EXPECT_TRUE(second->isNull());
  EXPECT_EQ(broker.connections(), 1);
  EXPECT_EQ(helloClient, "5d0c2e1a-7b3f-4e8c-9a61-0f2b3c4d5e6f");
  EXPECT_EQ(client.brokerGeneration(), std::string(kScriptedBrokerGeneration));
  client.disconnect();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].operation, "connection.call");
  EXPECT_EQ(seen[0].target, toJSON(kTarget));
  EXPECT_EQ(seen[0].arguments.at("timeoutMs"), foundation::Json(120'000));
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(seen[0].requestID));
  EXPECT_NE(seen[0].requestID, seen[1].requestID);
  EXPECT_EQ(seen[1].target, std::nullopt);
}

TEST(ConnectionBrokerClientRequest, ProgressFramesReportTheDispatchOnceAndOnlyForCalls) {
  TemporaryDirectory directory;
  ScriptedBroker broker(directory.path(), [](const BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    while (auto request = peer.readRequest(clientID)) {
      peer.send(toJSON(BrokerProgress{clientID, request->requestID}));
      peer.send(toJSON(BrokerProgress{clientID, request->requestID}));
      answer(peer, *request, true);
    }
  });
  CorvaneZurireviBrowserConnectionBrokerClient client(settingsFor(broker.path()));
  int dispatched = 0;
  auto call = client.request("connection.call", kTarget, {}, [&] { ++dispatched; });
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(dispatched, 1);
  auto list = client.request("connections.list", std::nullopt, {}, [&] { ++dispatched; });
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error(), wrapped(brokerInvalid("progress-invalid"), "connections.list", true));
  EXPECT_EQ(dispatched, 1);
  EXPECT_EQ(client.connectedClientID(), std::nullopt);
}

TEST(ConnectionBrokerClientRequest, FailuresTheBrokerAnswersKeepTheConnection) {
  TemporaryDirectory directory;
  ScriptedBroker broker(directory.path(), [](const BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    for (int index = 0; auto request = peer.readRequest(clientID); ++index) {
      if (index == 0) {
        peer.send(toJSON(brokerResponseFor(*request, std::unexpected(BrowserProgramFailure::tabNotFound("gone", "m")))));
      } else if (index == 1) {
        peer.send(JsonObject{{"kind", "broker:response"}, {"requestId", request->requestID}, {"ok", false}});
      } else {
        answer(peer, *request, "third");
      }
    }
  });
  CorvaneZurireviBrowserConnectionBrokerClient client(settingsFor(broker.path()));
  auto decoded = client.request("connection.call", kTarget, {});
  ASSERT_FALSE(decoded.has_value());
  EXPECT_FALSE(decoded.error().isConnectionBrokerFailure());
  EXPECT_EQ(decoded.error().code(), "browserProgram.tabNotFound");
  auto missing = client.request("connection.status", kTarget, {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), brokerInvalid("failure-missing"));
  auto third = client.request("connection.status", kTarget, {});
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(broker.connections(), 1);
}

// Frames after a written request that end the connection, with the failure each gives.
TEST(ConnectionBrokerClientRequest, BrokenAnswersCloseTheConnectionAndSayTheRequestWasWritten) {
  const struct {
    std::string_view name;
    std::function<void(const BrokerPeer&, const BrokerRequest&)> answer;
    BrowserProgramFailure failure;
  } cases[] = {
      {"stale request id",
       [](const BrokerPeer& peer, const BrokerRequest& request) {
         peer.send(toJSON(BrokerResponse{request.clientID, "other-request", BrokerResponse::Result{true}}));
       },
       brokerInvalid("request-correlation-invalid")},
      {"not an object", [](const BrokerPeer& peer, const BrokerRequest&) { peer.send(JsonArray{}); },
       brokerInvalid("request-correlation-invalid")},
      {"terminal of unknown kind",
       [](const BrokerPeer& peer, const BrokerRequest& request) {
         peer.send(JsonObject{{"kind", "broker:result"}, {"requestId", request.requestID}, {"ok", true}});
       },
       brokerInvalid("terminal-response-invalid")},
      {"ok not a boolean",
       [](const BrokerPeer& peer, const BrokerRequest& request) {
         peer.send(JsonObject{{"kind", "broker:response"}, {"requestId", request.requestID}, {"ok", "true"}});
       },
       brokerInvalid("terminal-response-invalid")},
      {"dropped", [](const BrokerPeer&, const BrokerRequest&) {}, BrowserProgramFailure::bridgeDisconnected()},
  };
  for (const auto& broken : cases) {
    SCOPED_TRACE(broken.name);
    TemporaryDirectory directory;
    ScriptedBroker broker(directory.path(), [&](const BrokerPeer& peer) {
      if (peer.index > 0) return echoBroker(peer);
      const std::string clientID = peer.acceptHello();
      if (auto request = peer.readRequest(clientID)) broken.answer(peer, *request);
    });
    CorvaneZurireviBrowserConnectionBrokerClient client(settingsFor(broker.path()));
    int dispatched = 0;
    auto call = client.request("connection.call", kTarget, {}, [&] { ++dispatched; });
    ASSERT_FALSE(call.has_value());
    EXPECT_EQ(call.error(), wrapped(broken.failure, "connection.call", true));
    EXPECT_TRUE(call.error().brokerRequestWasFullyWritten());
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(client.connectedClientID(), std::nullopt);
    auto again = client.request("connection.status", kTarget, {{"probe", 1}});
    ASSERT_TRUE(again.has_value()) << again.error().code();
    EXPECT_EQ(broker.connections(), 2);
  }
}

// An answer frame's text with the request's id put in for every "ID".
std::string withRequestID(std::string_view frame, std::string_view requestID) {
  std::string text(frame);
  for (auto at = text.find("\"ID\""); at != std::string::npos; at = text.find("\"ID\"", at)) {
    text.replace(at + 1, 2, requestID);
  }
  return text;
}

// The result taken as text against the same answer decoded: the text is the result's bytes as the broker
// wrote them, and a frame one refuses the other refuses with the same failure.
TEST(ConnectionBrokerClientResultText, GivesTheResultsBytesUnderTheDecodersRules) {
  const std::string deep = std::string(1'023, '[') + std::string(1'023, ']');
  const auto unsupported = BrowserProgramFailure::workerProtocolViolation("unsupported JSON value");
  const struct {
    std::string_view name;
    std::string frame;
    std::expected<std::string, BrowserProgramFailure> outcome;
  } cases[] = {
      {"result as written",
       R"({"kind":"broker:response","requestId":"ID","ok":true,"result": {"frameTree" : {"id":"é\/"}} })",
       R"({"frameTree" : {"id":"é\/"}})"},
      {"result first", R"({"result":[1,2.5,"x"],"ok":true,"kind":"broker:response","requestId":"ID"})",
       R"([1,2.5,"x"])"},
      {"no result", R"({"kind":"broker:response","requestId":"ID","ok":true})", "null"},
      {"1,024 containers deep", R"({"kind":"broker:response","requestId":"ID","ok":true,"result":)" + deep + "}",
       deep},
      {"1,025 containers deep",
       R"({"kind":"broker:response","requestId":"ID","ok":true,"result":[)" + deep + "]}",
       std::unexpected(wrapped(brokerInvalid("request-correlation-invalid"), "connection.call", true))},
      {"invalid UTF-8 in the result",
       "{\"kind\":\"broker:response\",\"requestId\":\"ID\",\"ok\":true,\"result\":\"\xff\"}",
       std::unexpected(wrapped(brokerInvalid("request-correlation-invalid"), "connection.call", true))},
      {"repeated key in the result",
       R"({"kind":"broker:response","requestId":"ID","ok":true,"result":{"a":1,"a":2}})",
       std::unexpected(wrapped(unsupported, "connection.call", true))},
      {"equivalent keys in the result",
       R"({"kind":"broker:response","requestId":"ID","ok":true,"result":{"é":1,"é":2}})",
       std::unexpected(wrapped(unsupported, "connection.call", true))},
      {"number over a double", R"({"kind":"broker:response","requestId":"ID","ok":true,"result":[1e400]})",
       std::unexpected(wrapped(unsupported, "connection.call", true))},
      {"two results", R"({"kind":"broker:response","requestId":"ID","ok":true,"result":1,"result":2})",
       std::unexpected(wrapped(unsupported, "connection.call", true))},
      {"not an object", R"(["ID"])",
       std::unexpected(wrapped(brokerInvalid("request-correlation-invalid"), "connection.call", true))},
      {"stale request id", R"({"kind":"broker:response","requestId":"other","ok":true,"result":1})",
       std::unexpected(wrapped(brokerInvalid("request-correlation-invalid"), "connection.call", true))},
      {"ok not a boolean", R"({"kind":"broker:response","requestId":"ID","ok":"true","result":1})",
       std::unexpected(wrapped(brokerInvalid("terminal-response-invalid"), "connection.call", true))},
      {"failure answered", R"({"kind":"broker:response","requestId":"ID","ok":false})",
       std::unexpected(brokerInvalid("failure-missing"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    ScriptedBroker broker(directory.path(), [&](const BrokerPeer& peer) {
      const std::string clientID = peer.acceptHello();
      while (auto request = peer.readRequest(clientID)) peer.sendText(withRequestID(c.frame, request->requestID));
    });
    CorvaneZurireviBrowserConnectionBrokerClient client(settingsFor(broker.path()));
    const auto text = client.requestResultText("connection.call", kTarget, {});
    const auto value = client.request("connection.call", kTarget, {});
    if (!c.outcome) {
      ASSERT_FALSE(text);
      EXPECT_EQ(text.error(), c.outcome.error());
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error(), c.outcome.error());
      continue;
    }
    ASSERT_TRUE(text) << text.error().code();
    EXPECT_EQ(text->text(), *c.outcome);
    ASSERT_TRUE(value) << value.error().code();
    EXPECT_EQ(*value, *decodeBrowserProgramJSON(*c.outcome));
    EXPECT_EQ(broker.connections(), 1);
  }
}

TEST(ConnectionBrokerClientRequest, BytesWaitingBeforeARequestFailItsCorrelation) {
  TemporaryDirectory directory;
  ScriptedBroker broker(directory.path(), [](const BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    auto request = peer.readRequest(clientID);
    if (!request) return;
    answer(peer, *request, 1);
    answer(peer, *request, 2);
    (void)peer.readRequest(clientID);
  });
  CorvaneZurireviBrowserConnectionBrokerClient client(settingsFor(broker.path()));
  ASSERT_TRUE(client.request("connection.status", kTarget, {}).has_value());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto stale = client.request("connection.status", kTarget, {});
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(), wrapped(brokerInvalid("request-correlation-invalid"), "connection.status", true));
}

// The wait for an answer follows the request's own time-out, not the socket's ten seconds.
TEST(ConnectionBrokerClientRequest, AnswerWaitIsTheRequestTimeoutPlusTheMargin) {
  using std::chrono::milliseconds;
  TemporaryDirectory directory;
  ScriptedBroker broker(directory.path(), [](const BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    while (auto request = peer.readRequest(clientID)) {
      const auto delay = request->arguments.at("delayMs").ifInteger();
      std::this_thread::sleep_for(milliseconds(*delay));
      answer(peer, *request, "late");
    }
  });
  CorvaneZurireviBrowserConnectionBrokerClient client(settingsFor(broker.path()));
  auto inTime = client.request("debugger.event.wait", kTarget, {{"timeoutMs", 100}, {"delayMs", 1'500}});
  ASSERT_TRUE(inTime.has_value()) << inTime.error().code();
  const auto started = std::chrono::steady_clock::now();
  auto tooLate = client.request("debugger.event.wait", kTarget, {{"timeoutMs", 100}, {"delayMs", 4'000}});
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(tooLate.has_value());
  EXPECT_EQ(tooLate.error(), wrapped(BrowserProgramFailure::socketOperationFailed("read-frame", EAGAIN),
                                     "debugger.event.wait", true));
  EXPECT_GE(waited, milliseconds(2'000));
  EXPECT_LT(waited, milliseconds(3'900));
}

// Threads share the one socket: each request's frames stay together and each gets its own answer.
TEST(ConnectionBrokerClientRequest, ThreadsTakeTurnsOnTheOneSocket) {
  TemporaryDirectory directory;
  ScriptedBroker broker(directory.path(), [](const BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    while (auto request = peer.readRequest(clientID)) {
      peer.send(toJSON(BrokerProgress{clientID, request->requestID}));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      answer(peer, *request, request->arguments.at("caller"));
    }
  });
  CorvaneZurireviBrowserConnectionBrokerClient client(settingsFor(broker.path()));
  std::atomic<int> wrongAnswers{0};
  std::vector<std::thread> callers;
  for (int caller = 0; caller < 4; ++caller) {
    callers.emplace_back([&, caller] {
      for (int call = 0; call < 10; ++call) {
        auto result = client.request("connection.call", kTarget, {{"caller", caller}});
        if (!result || *result != BrowserProgramJSONValue(caller)) wrongAnswers.fetch_add(1);
      }
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(wrongAnswers.load(), 0);
  EXPECT_EQ(broker.connections(), 1);
}

TEST(ConnectionBrokerClientInvalidation, AFailedInvalidationDisconnectsAndReturns) {
  TemporaryDirectory directory;
  std::vector<std::string> operations;
  ScriptedBroker broker(directory.path(), [&](const BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    while (auto request = peer.readRequest(clientID)) {
      operations.push_back(request->operation);
      if (request->operation == "connection.invalidate") return;
      answer(peer, *request, nullptr);
    }
  });
  CorvaneZurireviBrowserConnectionBrokerClient client(settingsFor(broker.path()));
  ASSERT_TRUE(client.request("connection.status", kTarget, {}).has_value());
  client.invalidateConnection(kTarget);
  EXPECT_EQ(client.connectedClientID(), std::nullopt);
  ASSERT_TRUE(client.request("connection.status", kTarget, {}).has_value());
  client.disconnect();
  EXPECT_EQ(operations, (std::vector<std::string>{"connection.status", "connection.invalidate", "connection.status"}));
}

}  // namespace
}  // namespace browser_provider
