#include "browser_provider/targeting/turn_source/turn_source_context_client.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "browser_provider/targeting/turn_source/testing/signed_program_identity.hpp"
#include "browser_provider/targeting/turn_source/turn_source_frames.hpp"
#include "browser_provider/targeting/turn_source/turn_source_socket.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/framing/length_prefixed_frames.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider::turn_source_testing {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Resolution = BrowserTurnSourceContextResolution;

const std::string kHostNonce = "0B7C1C2E-5F0A-4C39-9E1D-2A3B4C5D6E7F";  // sent exactly as configured

// This test program, listed as the main application: the scripted servers below run in it.
const BrowserTurnSourceAppPeerValidator& validatorTrustingThisProgram() {
  static const foundation::testing::TemporaryDirectory directory;
  static const auto identity =
      turn_source_fixtures::signProgramIdentity(directory.path(),
                                                {{"/proc/self/exe", std::string(kMainApplicationSigningIdentifier)}});
  static const BrowserTurnSourceAppPeerValidator validator(identity.check);
  return validator;
}

BrowserProgramToolCallContext turnContext() {
  return {"thread-1", "turn-1", "call-1", 0, makeBrowserSessionID("thread-1")};
}

// A listening socket of this user with mode 0600 in a private directory, answering one connection with a
// script on a thread of its own.
class ScriptedTurnSourceServer {
 public:
  using Script = std::function<void(int socket)>;

  explicit ScriptedTurnSourceServer(Script script) {
    ::chmod(directory_.path().c_str(), 0700);
    path_ = (directory_.path() / "t.sock").string();
    listener_ = foundation::UniqueDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (foundation::bindUnixSocket(listener_.get(), path_) != 0 ||
        ::chmod(path_.c_str(), 0600) != 0 || ::listen(listener_.get(), 1) != 0) {
      throw std::runtime_error("cannot listen");
    }
    thread_ = std::thread([this, script = std::move(script)] {
      const foundation::UniqueDescriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (connection.isOpen()) script(connection.get());
    });
  }
  ~ScriptedTurnSourceServer() {
    ::shutdown(listener_.get(), SHUT_RDWR);
    thread_.join();
  }

  const std::string& path() const { return path_; }

 private:
  foundation::testing::TemporaryDirectory directory_;
  std::string path_;
  foundation::UniqueDescriptor listener_;
  std::thread thread_;
};

Resolution ask(const std::string& path, const BrowserTurnSourceAppPeerValidating& validator) {
  return resolveTurnSource(BrowserTurnSourceContextClient{path, kHostNonce}, validator, turnContext());
}

Resolution unavailable(std::string reason) { return {Resolution::Unavailable{std::move(reason)}}; }

// The reason of an unavailable resolution, or "available".
std::string outcome(const Resolution& resolution) {
  if (const auto* missing = std::get_if<Resolution::Unavailable>(&resolution.value)) return missing->reason;
  return "available";
}

JsonObject source() {
  return {{"kind", "companion"},
          {"activationId", "5c1f8a2e-0b7d-4e6a-9c3b-1d2e3f4a5b6c"},
          {"windowId", 4242},
          {"processId", 777},
          {"applicationDisplayName", "Chromium"},
          {"bundleIdentifier", "chromium"}};
}

struct Exchange {
  std::function<void(JsonObject& ready)> editReady = [](JsonObject&) {};
  std::function<void(JsonObject& resolution)> editResolution = [](JsonObject&) {};
};

// The application's side: checks hello and resolve, answers with the edited ready and resolution.
ScriptedTurnSourceServer::Script applicationAnswering(Exchange exchange) {
  return [exchange = std::move(exchange)](int socket) {
    const auto hello = readTurnSourceFrame(socket);
    if (!hello) return;
    JsonObject ready{{"kind", "turn-source:ready"},
                     {"protocolVersion", "1.0.0"},
                     {"providerNonce", *foundation::findString(*hello, "providerNonce")},
                     {"runtimeGeneration", "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a"},
                     {"bridgeSession", "1d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a"}};
    exchange.editReady(ready);
    if (!writeTurnSourceFrame(ready, socket)) return;
    const auto resolve = readTurnSourceFrame(socket);
    if (!resolve) return;
    JsonObject resolution{{"kind", "turn-source:resolution"},
                          {"requestId", *foundation::findString(*resolve, "requestId")},
                          {"status", "available"},
                          {"source", source()}};
    exchange.editResolution(resolution);
    (void)writeTurnSourceFrame(resolution, socket);
  };
}

TEST(BrowserTurnSourceContextClientExchange, AsksWithTheConfiguredNonceAndTheTurnAndReturnsTheSource) {
  std::optional<JsonObject> resolve;
  std::optional<JsonObject> hello;
  const ScriptedTurnSourceServer server([&](int socket) {
    // Records the hello before answering as the application does.
    auto first = readTurnSourceFrame(socket);
    if (!first) return;
    hello = *first;
    const JsonObject ready{{"kind", "turn-source:ready"},
                           {"protocolVersion", "1.0.0"},
                           {"providerNonce", *foundation::findString(*first, "providerNonce")},
                           {"runtimeGeneration", "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a"},
                           {"bridgeSession", "1D8C7B6A-5F4E-4D3C-8B2A-1F0E9D8C7B6A"}};
    (void)writeTurnSourceFrame(ready, socket);
    auto second = readTurnSourceFrame(socket);
    if (!second) return;
    resolve = *second;
    (void)writeTurnSourceFrame({{"kind", "turn-source:resolution"},
                                {"requestId", *foundation::findString(*second, "requestId")},
                                {"status", "available"},
                                {"source", source()}},
                               socket);
  });
  const auto resolution = ask(server.path(), validatorTrustingThisProgram());
  ASSERT_TRUE(std::holds_alternative<Resolution::Available>(resolution.value));
  EXPECT_EQ(std::get<Resolution::Available>(resolution.value).source.nativeWindowID, 4242u);
  ASSERT_TRUE(hello && resolve);
  EXPECT_EQ(*foundation::findString(*hello, "hostNonce"), kHostNonce);
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(*foundation::findString(*hello, "providerNonce")));
  EXPECT_EQ(hello->size(), 4u);
  EXPECT_EQ(*foundation::findString(*resolve, "threadId"), "thread-1");
  EXPECT_EQ(*foundation::findString(*resolve, "turnId"), "turn-1");
  EXPECT_EQ(*foundation::findString(*resolve, "bridgeSession"), "1D8C7B6A-5F4E-4D3C-8B2A-1F0E9D8C7B6A");
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(*foundation::findString(*resolve, "requestId")));
}

TEST(BrowserTurnSourceContextClientExchange, JudgesEveryMessageOfTheApplication) {
  struct Case {
    const char* name;
    Exchange exchange;
    Resolution expected;
  };
  const auto handshake = unavailable("contextHandshakeInvalid");
  const auto protocol = unavailable("contextTransportProtocolFailure");
  const auto unavailableWith = [](Json reason) {
    return [reason](JsonObject& r) {
      r["status"] = "unavailable";
      r.erase("source");
      r["reason"] = reason;
    };
  };
  const Case cases[] = {
      {"ready with an extra member", {.editReady = [](JsonObject& r) { r["extra"] = 1; }}, handshake},
      {"another protocol version", {.editReady = [](JsonObject& r) { r["protocolVersion"] = "1.0.1"; }}, handshake},
      {"nonce differing in case", {.editReady = [](JsonObject& r) {
         r["providerNonce"] = foundation::Uuid::parse(*r["providerNonce"].ifString())->text();
       }}, handshake},
      {"generation not a UUID", {.editReady = [](JsonObject& r) { r["runtimeGeneration"] = "generation"; }}, handshake},
      {"another kind of ready", {.editReady = [](JsonObject& r) { r["kind"] = "turn-source:hello"; }}, handshake},
      {"another request id", {.editResolution = [](JsonObject& r) {
         r["requestId"] = foundation::Uuid::random().lowercaseText();
       }}, protocol},
      {"the request id in upper case", {.editResolution = [](JsonObject& r) {
         r["requestId"] = foundation::Uuid::parse(*r["requestId"].ifString())->text();
       }}, protocol},
      {"the application's reason", {.editResolution = unavailableWith("noCompanionSourceForTurn")},
       unavailable("noCompanionSourceForTurn")},
      {"a reason of 128 bytes", {.editResolution = unavailableWith(std::string(128, 'r'))},
       unavailable(std::string(128, 'r'))},
      {"a reason of 129 bytes", {.editResolution = unavailableWith(std::string(129, 'r'))}, protocol},
      {"an empty reason", {.editResolution = unavailableWith("")}, protocol},
      {"another status", {.editResolution = [](JsonObject& r) { r["status"] = "pending"; }}, protocol},
      {"an extra member", {.editResolution = [](JsonObject& r) { r["extra"] = 1; }}, protocol},
      {"a source of kind companionWindow", {.editResolution = [](JsonObject& r) {
         r["source"].ifObject()->at("kind") = "companionWindow";
       }}, protocol},
      {"a source for window 0", {.editResolution = [](JsonObject& r) { r["source"].ifObject()->at("windowId") = 0; }},
       protocol},
      {"a source of process 2147483648", {.editResolution = [](JsonObject& r) {
         r["source"].ifObject()->at("processId") = 2147483648LL;
       }}, protocol},
  };
  for (const auto& c : cases) {
    const ScriptedTurnSourceServer server(applicationAnswering(c.exchange));
    EXPECT_EQ(outcome(ask(server.path(), validatorTrustingThisProgram())), outcome(c.expected)) << c.name;
  }
}

TEST(BrowserTurnSourceContextClientExchange, BrokenFramesAndAPeerThatGoesAreProtocolFailures) {
  const auto header = [](std::uint32_t length) {
    const auto bytes = foundation::encodeFrameLength(length, foundation::FrameByteOrder::bigEndian);
    return std::string(bytes.begin(), bytes.end());
  };
  struct Case {
    const char* name;
    std::string reply;  // written instead of the ready frame, after the hello
  };
  const Case cases[] = {
      {"a frame announcing 0 bytes", header(0)},
      {"a frame announcing 16385 bytes", header(16'385)},
      {"a close before the ready frame", ""},
  };
  for (const auto& c : cases) {
    const ScriptedTurnSourceServer server([&](int socket) {
      (void)readTurnSourceFrame(socket);
      (void)::write(socket, c.reply.data(), c.reply.size());
    });
    EXPECT_EQ(outcome(ask(server.path(), validatorTrustingThisProgram())), "contextTransportProtocolFailure")
        << c.name;
  }
}

TEST(BrowserTurnSourceContextClientExchange, ASilentApplicationEndsTheQuestionAfterTheReceiveTimeOut) {
  const ScriptedTurnSourceServer server([](int socket) {
    (void)readTurnSourceFrame(socket);
    char byte;
    (void)::read(socket, &byte, 1);  // waits until the client gives up and closes
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome(ask(server.path(), validatorTrustingThisProgram())), "contextTransportProtocolFailure");
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, std::chrono::milliseconds(2'900));
  EXPECT_LT(waited, std::chrono::seconds(6));
}

TEST(BrowserTurnSourceContextClientSocket, AWriteToAPeerThatStopsReadingEndsAfterTheSendTimeOut) {
  using Failure = BrowserTurnSourceContextClientFailure;
  std::atomic<bool> done{false};
  const ScriptedTurnSourceServer server([&](int) {
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  const auto socket = connectTurnSourceSocket(server.path());
  ASSERT_TRUE(socket);
  const JsonObject large{{"p", std::string(16'000, 'x')}};
  const auto started = std::chrono::steady_clock::now();
  std::expected<void, Failure> written;
  // The socket's buffers fill up, then one write waits for the time-out.
  for (int frame = 0; frame < 1'000 && written; ++frame) written = writeTurnSourceFrame(large, socket->get());
  const auto waited = std::chrono::steady_clock::now() - started;
  done = true;
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), Failure::socketOperation("write", EAGAIN));
  EXPECT_GE(waited, std::chrono::milliseconds(2'900));
  EXPECT_LT(waited, std::chrono::seconds(6));
}

TEST(BrowserTurnSourceContextClientExchange, AnUnlistedApplicationIsRefusedBeforeAnyByteIsSent) {
  const foundation::testing::TemporaryDirectory manifests;
  // Listed only under another identifier.
  const auto identity =
      turn_source_fixtures::signProgramIdentity(manifests.path(), {{"/proc/self/exe", "ai.corvane.talvo.other"}});
  const BrowserTurnSourceAppPeerValidator validator(identity.check);
  std::size_t received = 1;
  {
    const ScriptedTurnSourceServer server([&](int socket) {
      char byte;
      received = static_cast<std::size_t>(std::max<ssize_t>(0, ::read(socket, &byte, 1)));
    });
    EXPECT_EQ(outcome(ask(server.path(), validator)), "contextTransportProtocolFailure");
  }
  EXPECT_EQ(received, 0u) << "the server read a byte";
}

TEST(BrowserTurnSourceContextClientSocket, ConnectsOnlyToASocketOfThisUserWithModeExactly0600) {
  using Failure = BrowserTurnSourceContextClientFailure;
  const foundation::testing::TemporaryDirectory directory;
  const auto socketAt = [&](const std::string& name, mode_t mode) {
    const auto path = (directory.path() / name).string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(foundation::bindUnixSocket(listener, path), 0);
    EXPECT_EQ(::listen(listener, 4), 0);
    ::chmod(path.c_str(), mode);
    return std::pair{path, foundation::UniqueDescriptor(listener)};
  };
  const auto good = socketAt("good.sock", 0600);
  const auto shared = socketAt("shared.sock", 0660);
  const auto foreign = socketAt("foreign.sock", 0600);
  ASSERT_EQ(::lchown(foreign.first.c_str(), 65534, 65534), 0) << "the tests run as root";
  const auto file = (directory.path() / "file").string();
  std::ofstream(file) << "x";
  ::chmod(file.c_str(), 0600);
  const auto link = (directory.path() / "link").string();
  ASSERT_EQ(::symlink(good.first.c_str(), link.c_str()), 0);

  EXPECT_TRUE(connectTurnSourceSocket(good.first));
  struct Case {
    const char* name;
    std::string path;
    Failure expected;
  };
  const Case cases[] = {
      {"a file name no address holds", "/run/" + std::string(110, 'p'), Failure::plain(Failure::Plain::socketPathInvalid)},
      {"mode 0660", shared.first, Failure::plain(Failure::Plain::socketIdentityInvalid)},
      {"another owner", foreign.first, Failure::plain(Failure::Plain::socketIdentityInvalid)},
      {"a regular file", file, Failure::plain(Failure::Plain::socketIdentityInvalid)},
      {"a symbolic link", link, Failure::plain(Failure::Plain::socketIdentityInvalid)},
      {"missing", (directory.path() / "none").string(), Failure::plain(Failure::Plain::socketIdentityInvalid)},
  };
  for (const auto& c : cases) {
    const auto connected = connectTurnSourceSocket(c.path);
    ASSERT_FALSE(connected) << c.name;
    EXPECT_EQ(connected.error(), c.expected) << c.name;
    EXPECT_EQ(outcome(ask(c.path, validatorTrustingThisProgram())), "contextTransportUnavailable") << c.name;
  }
  // A path longer than the address is a valid one: it fails only because nothing is there.
  EXPECT_EQ(connectTurnSourceSocket("/" + std::string(200, 'p') + "/t.sock").error(),
            Failure::plain(Failure::Plain::socketIdentityInvalid));
}

TEST(BrowserTurnSourceContextClientSocket, AClientWithoutSocketOrNonceOpensNothing) {
  const ScriptedTurnSourceServer server([](int) { ADD_FAILURE() << "the client connected"; });
  const BrowserTurnSourceContextClient clients[] = {
      {server.path(), std::nullopt}, {server.path(), "nonce"}, {"", kHostNonce}};
  for (const auto& client : clients) {
    EXPECT_EQ(outcome(resolveTurnSource(client, validatorTrustingThisProgram(), turnContext())),
              "contextTransportNotConfigured");
  }
}

}  // namespace
}  // namespace browser_provider::turn_source_testing
