#include <sys/stat.h>

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "app/browser_integration/turn_source/testing/turn_source_client_run.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonObject;
using testing::ClientListing;

constexpr const char* kThread = "019a0b1c-2d3e-7f40-8a51-6b7c8d9e0f10";
constexpr const char* kTurn = "019a0b1c-2d3e-7f40-8a51-6b7c8d9e0f11";

BrowserTurnSource editorSource() {
  return {"6f1c2a34-9b7e-4d10-8c55-0a1b2c3d4e5f", 4194307, 4242, "Text Editor", "org.gnome.TextEditor"};
}

// A started service over a real socket, its resolver answering what the test sets, after a delay.
class TurnSourceExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override { startService(ClientListing::provider); }
  void TearDown() override {
    if (service_) service_->stop();
    work_.reset();
    runner_.join();
  }

  void startService(ClientListing listing) {
    if (service_) service_->stop();
    ::chmod(root_.path().c_str(), 0700);
    MacOSBrowserTurnSourceServiceConfiguration configuration;
    configuration.resolver = [this](std::string thread, std::string turn) -> boost::asio::awaitable<BrowserTurnSourceResolution> {
      askedFor_ = thread + " " + turn;
      if (delay_.count() > 0) {
        boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, delay_);
        co_await timer.async_wait(boost::asio::use_awaitable);
      }
      co_return answer_;
    };
    configuration.generation = foundation::Uuid::random();
    configuration.codeIdentity = testing::clientIdentityCheck(manifests_.path(), listing);
    configuration.taskExecutor = io_.get_executor();
    service_ = std::make_shared<MacOSBrowserTurnSourceService>(std::move(configuration));
    endpoint_ = service_->start(root_.path()).value();
  }

  std::vector<std::string> run(const std::vector<std::string>& steps, std::vector<std::string> environment = {}) {
    return testing::runTurnSourceClient(endpoint_.socketPath, endpoint_.hostNonce, steps, std::move(environment));
  }

  // The frames the client received, parsed.
  static std::vector<JsonObject> framesOf(const std::vector<std::string>& lines) {
    std::vector<JsonObject> frames;
    for (const auto& line : lines) {
      if (line.rfind("frame ", 0) == 0) frames.push_back(*foundation::readJson(line.substr(6))->ifObject());
    }
    return frames;
  }

  std::vector<std::string> fullExchange(std::string thread = kThread, std::string turn = kTurn) {
    return run({"hello", "read", "resolve", std::move(thread), std::move(turn), "read", "read"});
  }

  foundation::testing::TemporaryDirectory root_;
  foundation::testing::TemporaryDirectory manifests_;
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_{io_.get_executor()};
  std::thread runner_{[this] { io_.run(); }};
  BrowserTurnSourceResolution answer_ = BrowserTurnSourceResolution::unavailable("turnNotActive");
  std::chrono::milliseconds delay_{0};
  std::string askedFor_;
  std::shared_ptr<MacOSBrowserTurnSourceService> service_;
  BrowserTurnSourceEndpoint endpoint_;
};

TEST_F(TurnSourceExchangeTest, AVerifiedProviderLearnsWhyATurnHasNoSource) {
  const auto lines = fullExchange();
  const auto frames = framesOf(lines);
  ASSERT_EQ(frames.size(), 2U) << ::testing::PrintToString(lines);
  ASSERT_EQ(lines[0].substr(0, 6), "frame ");
  // The ready message: exactly five members, written in sorted order.
  EXPECT_EQ(lines[0].substr(6, 17), R"({"bridgeSession":)");
  EXPECT_EQ(frames[0].size(), 5U);
  EXPECT_EQ(frames[0].at("kind"), Json("turn-source:ready"));
  EXPECT_EQ(frames[0].at("protocolVersion"), Json("1.0.0"));
  EXPECT_EQ(frames[0].at("runtimeGeneration"), Json(endpoint_.runtimeGeneration));
  EXPECT_EQ(frames[0].at("bridgeSession"), Json(endpoint_.bridgeSession));
  EXPECT_EQ(frames[1], (JsonObject{{"kind", "turn-source:resolution"},
                                   {"requestId", frames[1].at("requestId")},
                                   {"status", "unavailable"},
                                   {"reason", "turnNotActive"}}));
  // One request per connection: the service closed after the answer.
  EXPECT_EQ(lines[2], "closed");
  EXPECT_EQ(askedFor_, std::string(kThread) + " " + kTurn);
}

TEST_F(TurnSourceExchangeTest, AnAvailableSourceOfAnotherApplicationCarriesTheBaseMembersAlone) {
  answer_ = BrowserTurnSourceResolution::available(editorSource());
  const auto frames = framesOf(fullExchange());
  ASSERT_EQ(frames.size(), 2U);
  EXPECT_EQ(frames[1].at("status"), Json("available"));
  EXPECT_EQ(frames[1].at("source"), Json(baseSourceContext(editorSource())));
}

TEST_F(TurnSourceExchangeTest, AnUpperCaseProviderNonceAndRequestIdAreEchoedAsSent) {
  const auto requestID = foundation::Uuid::random().text();
  const auto frames = framesOf(run(
      {"hello-upper", "read", "send",
       R"({"bridgeSession":"{session}","kind":"turn-source:resolve","requestId":")" + requestID +
           R"(","runtimeGeneration":"{generation}","threadId":"t","turnId":"u"})",
       "read"}));
  ASSERT_EQ(frames.size(), 2U);
  const auto& nonce = *frames[0].at("providerNonce").ifString();
  EXPECT_EQ(nonce, foundation::Uuid::parse(nonce)->text());
  EXPECT_EQ(frames[1].at("requestId"), Json(requestID));
}

TEST_F(TurnSourceExchangeTest, AHelloThatIsNotExactlyRightGetsNoReadyMessage) {
  const std::string good = R"("kind":"turn-source:hello","protocolVersion":"1.0.0")";
  const std::string nonce = foundation::Uuid::random().lowercaseText();
  struct Case {
    const char* name;
    std::vector<std::string> steps;
  };
  std::string upperHostNonce = endpoint_.hostNonce;
  for (auto& character : upperHostNonce) character = static_cast<char>(std::toupper(character));
  const std::vector<Case> cases = {
      {"length 0", {"send-hex", "00000000", "read"}},
      {"length over the limit", {"send-hex", "00004001", "read"}},
      {"an array", {"send", "[1]", "read"}},
      {"a bare number", {"send", "7", "read"}},
      {"invalid UTF-8", {"send-hex", "000000047b2280ff", "read"}},
      {"a fifth key",
       {"send", "{" + good + R"(,"hostNonce":"{hostNonce}","providerNonce":")" + nonce + R"(","extra":1})", "read"}},
      {"no provider nonce", {"send", "{" + good + R"(,"hostNonce":"{hostNonce}"})", "read"}},
      {"a later version",
       {"send", R"({"kind":"turn-source:hello","protocolVersion":"1.0.1","hostNonce":"{hostNonce}","providerNonce":")" +
                    nonce + R"("})", "read"}},
      {"a version of two parts",
       {"send", R"({"kind":"turn-source:hello","protocolVersion":"1.0","hostNonce":"{hostNonce}","providerNonce":")" +
                    nonce + R"("})", "read"}},
      {"the host nonce in upper case",
       {"send", "{" + good + R"(,"hostNonce":")" + upperHostNonce + R"(","providerNonce":")" + nonce + R"("})", "read"}},
      {"a provider nonce that is no UUID",
       {"send", "{" + good + R"(,"hostNonce":"{hostNonce}","providerNonce":"not-a-uuid"})", "read"}},
      {"a wrong kind",
       {"send", R"({"kind":"turn-source:resolve","protocolVersion":"1.0.0","hostNonce":"{hostNonce}","providerNonce":")" +
                    nonce + R"("})", "read"}},
  };
  for (const auto& [name, steps] : cases) {
    SCOPED_TRACE(name);
    const auto lines = run(steps);
    EXPECT_EQ(lines, (std::vector<std::string>{"closed", "received 0"}));
  }
}

TEST_F(TurnSourceExchangeTest, AFrameOfTheLimitIsReadWholeAndJudgedByItsContent) {
  // 16,384 bytes of a hello with a padding member: read in full, then refused for the fifth key.
  std::string hello = R"({"kind":"turn-source:hello","protocolVersion":"1.0.0","hostNonce":"{hostNonce}","providerNonce":")" +
                      foundation::Uuid::random().lowercaseText() + R"(","padding":"")";
  const auto filled = 16384 - (hello.size() - std::string("{hostNonce}").size() + endpoint_.hostNonce.size()) - 2;
  hello.insert(hello.size() - 1, std::string(filled, 'p'));
  hello += "}";
  EXPECT_EQ(run({"send", hello, "read"}), (std::vector<std::string>{"closed", "received 0"}));
}

TEST_F(TurnSourceExchangeTest, AResolveThatIsNotExactlyRightGetsNoAnswer) {
  struct Case {
    const char* name;
    std::string thread;
    std::string turn;
    std::string generation = "{generation}";
    std::string session = "{session}";
    bool answered;
  };
  const std::vector<Case> cases = {
      {"ids of 256 bytes", std::string(256, 't'), std::string(256, 'u'), "{generation}", "{session}", true},
      {"a thread id of 257 bytes", std::string(257, 't'), "u", "{generation}", "{session}", false},
      {"a turn id of 257 bytes", "t", std::string(257, 'u'), "{generation}", "{session}", false},
      {"an empty thread id", "", "u", "{generation}", "{session}", false},
      {"an empty turn id", "t", "", "{generation}", "{session}", false},
      {"another generation", "t", "u", foundation::Uuid::random().lowercaseText(), "{session}", false},
      {"another session", "t", "u", "{generation}", foundation::Uuid::random().lowercaseText(), false},
  };
  for (const auto& [name, thread, turn, generation, session, answered] : cases) {
    SCOPED_TRACE(name);
    const auto frames = framesOf(run({"hello", "read", "send",
                                      R"({"bridgeSession":")" + session +
                                          R"(","kind":"turn-source:resolve","requestId":"{request}","runtimeGeneration":")" +
                                          generation + R"(","threadId":")" + thread + R"(","turnId":")" + turn + R"("})",
                                      "read"}));
    EXPECT_EQ(frames.size(), answered ? 2U : 1U);
  }
}

TEST_F(TurnSourceExchangeTest, AnUnacceptableResolutionIsNeverSent) {
  const auto source = [](auto change) {
    auto changed = editorSource();
    change(changed);
    return BrowserTurnSourceResolution::available(changed);
  };
  const std::vector<BrowserTurnSourceResolution> cases = {
      BrowserTurnSourceResolution::unavailable(std::string(129, 'r')),
      BrowserTurnSourceResolution::unavailable(""),
      source([](BrowserTurnSource& changed) { changed.windowID = 0; }),
      source([](BrowserTurnSource& changed) { changed.processID = 0; }),
      source([](BrowserTurnSource& changed) { changed.activationID = "activation"; }),
      source([](BrowserTurnSource& changed) { changed.bundleIdentifier = std::string(1025, 'b'); }),
  };
  for (const auto& resolution : cases) {
    answer_ = resolution;
    const auto lines = fullExchange();
    EXPECT_EQ(framesOf(lines).size(), 1U);
    EXPECT_EQ(lines.at(1), "closed");
  }
  answer_ = BrowserTurnSourceResolution::unavailable(std::string(128, 'r'));
  EXPECT_EQ(framesOf(fullExchange()).size(), 2U);
}

TEST_F(TurnSourceExchangeTest, ASecondResolveOnTheConnectionIsNeverRead) {
  const auto lines = run({"hello", "read", "resolve", kThread, kTurn, "read", "resolve", kThread, kTurn, "read"});
  EXPECT_EQ(framesOf(lines).size(), 2U);
  EXPECT_EQ(lines.at(2), "closed");
}

TEST_F(TurnSourceExchangeTest, ASlowResolverGivesTimedOutAfterThreeSeconds) {
  delay_ = std::chrono::milliseconds(3500);
  const auto started = std::chrono::steady_clock::now();
  const auto frames = framesOf(fullExchange());
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(frames.size(), 2U);
  EXPECT_EQ(frames[1].at("reason"), Json("contextResolverTimedOut"));
  EXPECT_GE(took, std::chrono::milliseconds(2900));
  EXPECT_LT(took, std::chrono::milliseconds(3400));
}

TEST_F(TurnSourceExchangeTest, ASecondClientWaitsForTheFirstExchangeToEnd) {
  delay_ = std::chrono::milliseconds(600);
  auto first = std::async(std::launch::async, [this] { return fullExchange(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto secondStarted = std::chrono::steady_clock::now();
  const auto second = fullExchange();
  const auto secondTook = std::chrono::steady_clock::now() - secondStarted;
  EXPECT_EQ(framesOf(first.get()).size(), 2U);
  EXPECT_EQ(framesOf(second).size(), 2U);
  // Its own resolver wait plus what remained of the first one's.
  EXPECT_GE(secondTook, std::chrono::milliseconds(1000));
}

TEST_F(TurnSourceExchangeTest, AClientThatIsNotOurHardenedProviderIsCutOffSilently) {
  struct Case {
    ClientListing listing;
    std::vector<std::string> environment;
  };
  const Case cases[] = {{ClientListing::notHardened, {}},
                        {ClientListing::otherIdentifier, {}},
                        {ClientListing::unlisted, {}},
                        {ClientListing::provider, {"LD_PRELOAD="}}};
  for (const auto& [listing, environment] : cases) {
    SCOPED_TRACE(std::string(testing::listingName(listing)) + std::string(environment.empty() ? "" : " with LD_PRELOAD"));
    startService(listing);
    EXPECT_EQ(run({"hello", "read"}, environment), (std::vector<std::string>{"closed", "received 0"}));
  }
}

}  // namespace
}  // namespace wayfern
