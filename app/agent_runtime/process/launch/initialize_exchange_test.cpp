#include "app/agent_runtime/process/launch/initialize_exchange.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "app/agent_runtime/process/launch/handshake_line_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using AppServerFailure = VadedAppServerFailure;
using Protocol = VadedProtocolFailure;

constexpr std::string_view initializeLine =
    R"({"id":1,"method":"initialize","params":{"capabilities":{"experimentalApi":true,)"
    R"("mcpServerDovuveFormElicitation":false,"requestAttestation":false},)"
    R"("clientInfo":{"name":"corvane-talvo","title":"Corvane Talvo","version":"1.0"}}})"
    "\n";
constexpr std::string_view initializedLine = "{\"method\":\"initialized\"}\n";

// The stand-in app-server launched as the runtime is: only VADED_HOME, with the scenario in
// $VADED_HOME/stand-in/. "@HOME@" in the scenario stands for that runtime home.
class StandInRuntime {
 public:
  explicit StandInRuntime(std::string scenario) : child_(launch(home_.path(), std::move(scenario))) {}

  platform::ChildProcess& child() { return child_; }
  const std::filesystem::path& home() const { return home_.path(); }

  VadedAppServerProcessIdentity identity() const {
    VadedAppServerProcessIdentity identity;
    identity.processIdentifier = child_.processID();
    identity.runtimeVersion = "0.156.0";
    return identity;
  }
  VadedInitializeExchangeSettings settings(std::int32_t timeoutMilliseconds = 10'000) const {
    VadedInitializeExchangeSettings settings;
    settings.handshakeTimeoutMilliseconds = timeoutMilliseconds;
    settings.vadedHomeURL = home_.path();
    return settings;
  }

  std::optional<platform::ChildTermination> exitWithin(std::chrono::milliseconds timeout) {
    auto termination = child_.waitForExit(timeout);
    if (!termination) throw std::runtime_error(termination.error().describe());
    return *termination;
  }

  // Everything the stand-in received; closing its input first makes it read to the end and exit.
  std::string receivedOnceInputCloses() {
    child_.closeStandardInput();
    if (!exitWithin(kWaitLimit)) throw std::runtime_error("the stand-in did not exit once its input closed");
    return foundation::testing::readTestFile(home_.path() / "stand-in" / "received.jsonl");
  }

 private:
  static platform::ChildProcess launch(const std::filesystem::path& home, std::string scenario) {
    for (auto at = scenario.find("@HOME@"); at != std::string::npos; at = scenario.find("@HOME@")) {
      scenario.replace(at, 6, home.string());
    }
    foundation::testing::writeTestFile(home / "stand-in" / "scenario.json", scenario);
    auto child = platform::ChildProcess::spawn(foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), {},
                                               {"VADED_HOME=" + home.string()});
    if (!child) throw std::runtime_error(child.error().describe());
    return std::move(*child);
  }

  foundation::testing::TemporaryDirectory home_;
  platform::ChildProcess child_;
};

// The exchange run to its end on an io_context of its own.
std::expected<VadedInitializeResponse, AppServerFailure> exchange(platform::ChildProcess* child,
                                                         const VadedAppServerProcessIdentity& identity,
                                                         const VadedInitializeExchangeSettings& settings) {
  boost::asio::io_context io;
  foundation::BlockingExecutor blocking(1);
  auto result =
      foundation::testing::futureOfAwaitable(io.get_executor(), performInitializeExchange(child, identity, settings, blocking));
  io.run();
  return result.get();
}

std::string onInitialize(std::string_view actions) {
  return R"({"rules": [{"on": "request", "method": "initialize", "do": [)" + std::string(actions) + "]}]}";
}

std::string nestedArrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(InitializeExchange, SendsBothLinesAndReturnsTheValidatedAnswer) {
  for (const char* home : {"@HOME@", "@HOME@/.", "@HOME@/./", "@HOME@/stand-in/.."}) {
    StandInRuntime runtime(onInitialize(R"({"op": "respond", "merge": {"vadedHome": ")" + std::string(home) + "\"}}"));
    const auto response = exchange(&runtime.child(), runtime.identity(), runtime.settings());
    ASSERT_TRUE(response) << home << ": " << response.error().plainText();
    EXPECT_EQ(response->userAgent, "vaded-app-server/0.156.0 (stand-in)");
    EXPECT_EQ(response->platformFamily, "unix");
    EXPECT_EQ(response->platformOS, "macos");
    EXPECT_EQ(runtime.receivedOnceInputCloses(), std::string(initializeLine) + std::string(initializedLine)) << home;
  }
}

TEST(InitializeExchange, LeavesWhatFollowsTheAnswerInThePipeForTheClient) {
  StandInRuntime runtime(onInitialize(R"({"op": "respond"}, {"op": "notify", "method": "after/answer"})"));
  ASSERT_TRUE(exchange(&runtime.child(), runtime.identity(), runtime.settings()));
  EXPECT_EQ(readLineWithDeadline(runtime.child().standardOutput(), 65'536, 10'000), R"({"method":"after/answer"})");
}

TEST(InitializeExchange, FailsOnTheAnswerAndWritesNothingMore) {
  struct Case {
    const char* name;
    std::string scenario;
    AppServerFailure expected;
  };
  const std::vector<Case> cases = {
      {"output closed", onInitialize(R"({"op": "drop"}, {"op": "closeOutput"})"),
       AppServerFailure::standardOutputClosed()},
      {"notification first", onInitialize(R"({"op": "notify", "method": "thread/started"}, {"op": "respond"})"),
       AppServerFailure::protocolFailure(Protocol::unexpectedInboundMethod("thread/started"))},
      {"server request first",
       onInitialize(R"({"op": "request", "id": 5, "method": "item/approve"}, {"op": "respond"})"),
       AppServerFailure::protocolFailure(Protocol::unexpectedInboundMethod("item/approve"))},
      {"string id \"1\"", onInitialize(R"({"op": "drop"}, {"op": "raw", "line": "{\"id\":\"1\",\"result\":{}}"})"),
       AppServerFailure::protocolFailure(
           Protocol::responseIDMismatch(VadedRequestID::integer(1), VadedRequestID::string("1")))},
      {"another integer id", onInitialize(R"({"op": "drop"}, {"op": "raw", "line": "{\"id\":2,\"result\":{}}"})"),
       AppServerFailure::protocolFailure(
           Protocol::responseIDMismatch(VadedRequestID::integer(1), VadedRequestID::integer(2)))},
      {"error reply with another id",
       onInitialize(
           R"({"op": "drop"}, {"op": "raw", "line": "{\"error\":{\"code\":-1,\"message\":\"no\"},\"id\":3}"})"),
       AppServerFailure::protocolFailure(
           Protocol::responseIDMismatch(VadedRequestID::integer(1), VadedRequestID::integer(3)))},
      {"error reply", onInitialize(R"({"op": "respond", "error": {"code": -32600, "message": "Not allowed"}})"),
       AppServerFailure::protocolFailure(Protocol::remoteError(-32600, "Not allowed"))},
      {"result that is no answer record", onInitialize(R"({"op": "respond", "result": {"userAgent": "x"}})"),
       AppServerFailure::protocolFailure(Protocol::resultDecodingFailed())},
      {"\"platformOS\" in place of \"platformOs\"",
       onInitialize(R"({"op": "respond", "result": {"userAgent": "x", "vadedHome": "@HOME@", )"
                    R"("platformFamily": "unix", "platformOS": "macos"}})"),
       AppServerFailure::protocolFailure(Protocol::resultDecodingFailed())},
      {"line the codec refuses",
       onInitialize(R"({"op": "drop"}, {"op": "raw", "line": "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}"})"),
       AppServerFailure::protocolFailure(Protocol::jsonRPCHeaderMustBeOmitted())},
      {"nesting past the handshake depth", onInitialize(R"({"op": "respond", "result": )" + nestedArrays(40) + "}"),
       AppServerFailure::protocolFailure(Protocol::maximumDepthExceeded(32))},
      {"line of the maximum length is read, then refused as a notification",
       onInitialize(R"({"op": "drop"}, {"op": "longLine", "bytes": 65536, "method": "stand-in/pad"})"),
       AppServerFailure::protocolFailure(Protocol::unexpectedInboundMethod("stand-in/pad"))},
      {"line one byte over the maximum", onInitialize(R"({"op": "drop"}, {"op": "longLine", "bytes": 65537})"),
       AppServerFailure::protocolFailure(Protocol::lineByteLimitExceeded(65'536, 65'537))},
      {"empty user agent", onInitialize(R"({"op": "respond", "merge": {"userAgent": "", "platformOs": "macOS"}})"),
       AppServerFailure::initializeResponseInvalid("userAgent", "")},
      {"other platform family", onInitialize(R"({"op": "respond", "merge": {"platformFamily": "windows"}})"),
       AppServerFailure::initializeResponseInvalid("platformFamily", "windows")},
      {"operating system in another case", onInitialize(R"({"op": "respond", "merge": {"platformOs": "macOS"}})"),
       AppServerFailure::initializeResponseInvalid("platformOs", "macOS")},
      {"another runtime home",
       onInitialize(R"({"op": "respond", "merge": {"vadedHome": "@HOME@/./other/../elsewhere/"}})"),
       AppServerFailure::initializeResponseInvalid("vadedHome", "@HOME@/elsewhere")},
  };
  for (const Case& example : cases) {
    StandInRuntime runtime(example.scenario);
    AppServerFailure expected = example.expected;
    if (const auto* invalid = std::get_if<AppServerFailure::InvalidField>(&expected.payload())) {
      std::string actual = invalid->actual;
      if (auto at = actual.find("@HOME@"); at != std::string::npos) actual.replace(at, 6, runtime.home().string());
      expected = AppServerFailure::initializeResponseInvalid(invalid->field, actual);
    }
    const auto response = exchange(&runtime.child(), runtime.identity(), runtime.settings());
    ASSERT_FALSE(response) << example.name;
    EXPECT_EQ(response.error(), expected) << example.name << ": " << response.error().plainText();
    EXPECT_EQ(runtime.receivedOnceInputCloses(), initializeLine) << example.name;
  }
}

TEST(InitializeExchange, TimesOutWhenTheChildStaysSilentAndLeavesTheCallersThreadFreeMeanwhile) {
  StandInRuntime runtime(onInitialize(R"({"op": "drop"})"));
  boost::asio::io_context io;
  foundation::BlockingExecutor blocking(1);
  const auto start = std::chrono::steady_clock::now();
  auto exchanged = foundation::testing::futureOfAwaitable(
      io.get_executor(),
      performInitializeExchange(&runtime.child(), runtime.identity(), runtime.settings(200), blocking));
  // Queued behind the exchange on the same thread: it runs while the exchange still waits.
  auto other = boost::asio::co_spawn(
      io, [&]() -> boost::asio::awaitable<bool> { co_return exchanged.wait_for(0s) != std::future_status::ready; },
      boost::asio::use_future);
  io.run();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(other.get());
  EXPECT_EQ(exchanged.get(), std::unexpected(AppServerFailure::handshakeTimedOut()));
  EXPECT_GE(elapsed, 200ms);
  EXPECT_LT(elapsed, 5s);
  EXPECT_EQ(runtime.receivedOnceInputCloses(), initializeLine);
}

TEST(InitializeExchange, RequiresARunningChildWithItsPipesBeforeWriting) {
  const VadedInitializeExchangeSettings settings;
  EXPECT_EQ(exchange(nullptr, VadedAppServerProcessIdentity{}, settings),
            std::unexpected(AppServerFailure::processExited(-1)));

  StandInRuntime exited(R"({"rules": [{"on": "start", "do": [{"op": "exit", "status": 4}]}]})");
  ASSERT_TRUE(exited.exitWithin(kWaitLimit));
  EXPECT_EQ(exchange(&exited.child(), exited.identity(), exited.settings()),
            std::unexpected(AppServerFailure::processExited(4)));

  StandInRuntime withoutOutput("{}");
  withoutOutput.child().closeStandardOutput();
  EXPECT_EQ(exchange(&withoutOutput.child(), withoutOutput.identity(), withoutOutput.settings()),
            std::unexpected(AppServerFailure::processExited(-1)));
  EXPECT_EQ(withoutOutput.receivedOnceInputCloses(), "");
}

TEST(InitializeExchange, FailsWhenTheChildIsNotTheLaunchedOne) {
  StandInRuntime runtime("{}");
  VadedAppServerProcessIdentity other = runtime.identity();
  other.processIdentifier += 1;
  EXPECT_EQ(exchange(&runtime.child(), other, runtime.settings()),
            std::unexpected(AppServerFailure::processExited(-1)));
  EXPECT_EQ(runtime.receivedOnceInputCloses(), std::string(initializeLine) + std::string(initializedLine));
}

TEST(WriteStandardInput, ReportsAGoneReaderAsAWriteFailureNotASignal) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::close(ends[0]);
  EXPECT_EQ(writeStandardInput(ends[1], initializedLine),
            std::unexpected(AppServerFailure::standardInputWriteFailed(std::strerror(EPIPE))));
  ::close(ends[1]);
}

}  // namespace
}  // namespace wayfern
