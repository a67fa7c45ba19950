// The layer against real loopback servers over real sockets: plain and TLS, streamed and stalled
// answers, refused connections, cancellation, pauses, and many transfers on one multi handle.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/http/http_exchange.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "platform/http/http_trusted_roots.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace platform::http {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using stand_ins::LoopbackHttpsServer;
using stand_ins::StandInChunk;
using stand_ins::StandInRequest;
using stand_ins::StandInResponse;
using stand_ins::StandInStreamEnd;

constexpr auto kTestDeadline = kWaitLimit;

std::string plainURL(const LoopbackHttpsServer& server, std::string_view path) {
  return "http://127.0.0.1:" + std::to_string(server.port()) + std::string(path);
}

// A port nothing listens on: bound, then closed.
std::uint16_t closedPort() {
  std::uint16_t port = 0;
  {
    LoopbackHttpsServer server(std::nullopt, [](const StandInRequest&) { return StandInResponse{}; });
    port = server.port();
  }
  return port;
}

HttpExchangeResult exchangeBlocking(HttpMulti& multi, HttpTransferRequest request,
                                    HttpBodyLimit limit = HttpBodyLimit::atMost(1 << 20)) {
  HttpBlockingExchange exchange(multi, std::move(request), limit);
  return exchange.wait(std::chrono::steady_clock::now() + kTestDeadline);
}

// Records what a transfer reported, for the tests that look at its pieces and its thread.
class RecordingHandler : public HttpTransferHandler {
 public:
  BodyVerdict onBody(std::string_view piece) override {
    const std::lock_guard lock(mutex_);
    pieces_.emplace_back(piece);
    threads_.insert(std::this_thread::get_id());
    if (pauseFirst_ && pieces_.size() == 1) {
      pieces_.pop_back();
      pauseFirst_ = false;
      paused_.set_value();
      return BodyVerdict::pause;
    }
    if (pieces_.size() == 1) firstPiece_.set_value();
    return BodyVerdict::take;
  }
  void onFinished(const HttpTransferOutcome& outcome) override {
    {
      const std::lock_guard lock(mutex_);
      threads_.insert(std::this_thread::get_id());
      ++finishedCount_;
    }
    finished_.set_value(outcome);
  }

  void pauseOnFirstPiece() { pauseFirst_ = true; }
  std::future<void> paused() { return paused_.get_future(); }
  std::future<void> firstPiece() { return firstPiece_.get_future(); }
  std::future<HttpTransferOutcome> finished() { return finished_.get_future(); }
  std::string body() const {
    const std::lock_guard lock(mutex_);
    std::string joined;
    for (const auto& piece : pieces_) joined += piece;
    return joined;
  }
  std::size_t pieceCount() const {
    const std::lock_guard lock(mutex_);
    return pieces_.size();
  }
  int finishedCount() const {
    const std::lock_guard lock(mutex_);
    return finishedCount_;
  }
  std::set<std::thread::id> threads() const {
    const std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> pieces_;
  std::set<std::thread::id> threads_;
  int finishedCount_ = 0;
  bool pauseFirst_ = false;
  std::promise<void> paused_;
  std::promise<void> firstPiece_;
  std::promise<HttpTransferOutcome> finished_;
};

struct ExchangeCase {
  std::string name;
  StandInResponse answer;
  std::function<void(HttpTransferRequest&)> shape;
  HttpBodyLimit limit;
  CURLcode expectedCode;
  long expectedStatus;
  std::string expectedBody;
  bool expectedOverLimit;
};

void PrintTo(const ExchangeCase& testCase, std::ostream* out) { *out << testCase.name; }

class HttpExchangeCases : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(HttpExchangeCases, EndAsTheServerAndTheChoicesSay) {
  const ExchangeCase& testCase = GetParam();
  LoopbackHttpsServer server(std::nullopt, [&](const StandInRequest&) { return testCase.answer; });
  HttpTransferThread thread;
  HttpTransferRequest request{.url = plainURL(server, "/answer")};
  if (testCase.shape) testCase.shape(request);
  const HttpExchangeResult result = exchangeBlocking(thread.multi(), request, testCase.limit);
  EXPECT_EQ(result.outcome.code, testCase.expectedCode) << result.outcome.errorText;
  EXPECT_EQ(result.response.status, testCase.expectedStatus);
  EXPECT_EQ(result.response.body, testCase.expectedBody);
  EXPECT_EQ(result.response.bodyExceedsLimit, testCase.expectedOverLimit);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HttpExchangeCases,
    ::testing::Values(
        ExchangeCase{"whole", {.status = 201, .body = "made"}, {}, HttpBodyLimit::atMost(64), CURLE_OK, 201, "made", false},
        ExchangeCase{"streamed",
                     {.chunks = {{"one ", 0ms}, {"two ", 30ms}, {"three", 30ms}}},
                     {},
                     HttpBodyLimit::atMost(64),
                     CURLE_OK,
                     200,
                     "one two three",
                     false},
        ExchangeCase{"bodyAtTheLimit", {.body = "1234"}, {}, HttpBodyLimit::atMost(4), CURLE_OK, 200, "1234", false},
        ExchangeCase{"bodyOverTheLimit", {.body = "123456"}, {}, HttpBodyLimit::atMost(4), CURLE_WRITE_ERROR, 200, "12345", true},
        ExchangeCase{"bodyDiscarded", {.body = "123456"}, {}, HttpBodyLimit::discarded(), CURLE_OK, 200, "", false},
        ExchangeCase{"stalledPastTheDeadline",
                     {.stall = true},
                     [](HttpTransferRequest& request) { request.profile.totalTimeout = 300ms; },
                     HttpBodyLimit::atMost(64),
                     CURLE_OPERATION_TIMEDOUT,
                     0,
                     "",
                     false},
        ExchangeCase{"streamCutOff",
                     {.chunks = {{"part", 0ms}}, .streamEnd = StandInStreamEnd::dropConnection},
                     {},
                     HttpBodyLimit::atMost(64),
                     CURLE_PARTIAL_FILE,
                     200,
                     "part",
                     false},
        ExchangeCase{"droppedBeforeAnswering", {.dropConnection = true}, {}, HttpBodyLimit::atMost(64), CURLE_GOT_NOTHING, 0, "", false},
        ExchangeCase{"redirectNotFollowed",
                     {.status = 302, .headers = {{"Location", "/elsewhere"}}, .body = "moved"},
                     {},
                     HttpBodyLimit::atMost(64),
                     CURLE_OK,
                     302,
                     "moved",
                     false},
        ExchangeCase{"refusedScheme",
                     {},
                     [](HttpTransferRequest& request) { request.profile.protocols = "https"; },
                     HttpBodyLimit::atMost(64),
                     CURLE_UNSUPPORTED_PROTOCOL,
                     0,
                     "",
                     false}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

TEST(HttpMulti, SendsTheMethodHeadersAndBodyAsGiven) {
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest&) { return StandInResponse{.body = "ok"}; });
  HttpTransferThread thread;
  struct Sent {
    std::string method;
    std::optional<std::string> body;
    std::string expectedMethod;
  };
  const std::vector<Sent> cases = {{"POST", "{\"a\":1}", "POST"}, {"PUT", "data", "PUT"}, {"DELETE", std::nullopt, "DELETE"},
                                   {"GET", std::nullopt, "GET"}};
  for (const Sent& sent : cases) {
    const auto result = exchangeBlocking(
        thread.multi(), {.method = sent.method,
                         .url = plainURL(server, "/sent"),
                         .headerLines = {"X-One: 1", httpHeaderLine("X-Empty", ""), "Expect:"},
                         .body = sent.body});
    ASSERT_EQ(result.outcome.code, CURLE_OK) << result.outcome.errorText;
  }
  const auto received = server.requests();
  ASSERT_EQ(received.size(), cases.size());
  for (std::size_t index = 0; index < cases.size(); ++index) {
    SCOPED_TRACE(cases[index].method);
    EXPECT_EQ(received[index].method, cases[index].expectedMethod);
    EXPECT_EQ(received[index].body, cases[index].body.value_or(""));
    EXPECT_EQ(received[index].header("X-One"), "1");
    EXPECT_EQ(received[index].header("X-Empty"), "");
    EXPECT_EQ(received[index].header("Expect"), std::nullopt);
  }
}

TEST(HttpMulti, FollowsRedirectsOnlyWhenAskedAndKeepsTheLastHead) {
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest& request) {
    if (request.target == "/first") return StandInResponse{.status = 302, .headers = {{"Location", "/last"}, {"ETag", "\"old\""}}};
    return StandInResponse{.headers = {{"ETag", "  \"new\"  "}}, .body = "arrived"};
  });
  HttpTransferThread thread;
  HttpTransferRequest request{.url = plainURL(server, "/first")};
  request.profile.redirectLimit = 3;
  const auto result = exchangeBlocking(thread.multi(), request);
  ASSERT_EQ(result.outcome.code, CURLE_OK) << result.outcome.errorText;
  EXPECT_EQ(result.response.status, 200);
  EXPECT_EQ(result.response.body, "arrived");
  std::vector<std::string> etags;
  for (const auto& [name, value] : result.response.headers) {
    if (name == "ETag") etags.push_back(value);
  }
  EXPECT_EQ(etags, std::vector<std::string>{"\"new\""});
}

TEST(HttpMulti, ReusesConnectionsUnlessTheClientForbidsIt) {
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest&) { return StandInResponse{.body = "again"}; });
  HttpTransferThread thread;
  for (const bool reuse : {true, false}) {
    SCOPED_TRACE(reuse ? "reused" : "fresh");
    HttpTransferRequest request{.url = plainURL(server, "/")};
    request.profile.tuning.reuseConnections = reuse;
    ASSERT_EQ(exchangeBlocking(thread.multi(), request).outcome.code, CURLE_OK);
    const auto second = exchangeBlocking(thread.multi(), request);
    ASSERT_EQ(second.outcome.code, CURLE_OK);
    EXPECT_EQ(second.outcome.newConnections, reuse ? 0 : 1);
  }
}

TEST(HttpMulti, NewConnectionsOfOneMultiResumeItsTlsSessions) {
  LoopbackHttpsServer server(stand_ins::testServerIdentity(), [](const StandInRequest&) { return StandInResponse{.body = "secure"}; });
  HttpTransferRequest request{.url = "https://corvane-talvo.invalid/"};
  request.profile.connectTo = {"corvane-talvo.invalid:443:127.0.0.1:" + std::to_string(server.port())};
  request.profile.trust.certificateAuthorityFile = stand_ins::testCaCertificate();
  // Each exchange on a connection of its own: only a kept session spares the second a full handshake.
  request.profile.tuning.reuseConnections = false;
  HttpTransferThread first;
  HttpTransferThread other;
  const struct {
    const char* name;
    HttpMulti& secondOn;
    std::size_t resumed;
  } cases[] = {{"the same multi", first.multi(), 1}, {"another multi", other.multi(), 0}};
  for (const auto& [name, secondOn, resumed] : cases) {
    SCOPED_TRACE(name);
    const std::size_t before = server.resumedTlsSessions();
    HttpTransferThread fresh;
    HttpMulti& firstOn = &secondOn == &first.multi() ? first.multi() : fresh.multi();
    ASSERT_EQ(exchangeBlocking(firstOn, request).outcome.code, CURLE_OK);
    const auto second = exchangeBlocking(secondOn, request);
    ASSERT_EQ(second.outcome.code, CURLE_OK) << second.outcome.errorText;
    EXPECT_EQ(second.outcome.newConnections, 1);
    EXPECT_EQ(server.resumedTlsSessions() - before, resumed);
  }
}

HttpTransferOutcome finishedOutcome(std::future<HttpTransferOutcome>& finished) {
  if (finished.wait_for(kTestDeadline) != std::future_status::ready) {
    ADD_FAILURE() << "a transfer did not finish";
    return {.code = CURLE_OPERATION_TIMEDOUT};
  }
  return finished.get();
}

TEST(HttpMulti, PoolLimitCountsOnlyIdleConnections) {
  // Two answers are held back while a quick one ends: its connection is idle and must be kept for the
  // next transfer, though three are open against a limit of two idle ones.
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest& request) {
    if (request.target == "/held") return StandInResponse{.chunks = {{"held", 1500ms}}};
    if (request.target == "/brief") return StandInResponse{.chunks = {{"brief", 300ms}}};
    return StandInResponse{.body = "quick"};
  });
  HttpTransferThread thread(HttpMultiOptions{.pooledConnectionLimit = 2});
  auto startTransfer = [&](std::string_view path) {
    auto handler = std::make_shared<RecordingHandler>();
    auto finished = handler->finished();
    thread.multi().start({.url = plainURL(server, path)}, handler);
    return finished;
  };
  auto firstHeld = startTransfer("/held");
  auto secondHeld = startTransfer("/held");
  auto quick = startTransfer("/quick");
  ASSERT_EQ(finishedOutcome(quick).code, CURLE_OK);
  auto afterQuick = startTransfer("/quick");
  const HttpTransferOutcome reused = finishedOutcome(afterQuick);
  ASSERT_EQ(reused.code, CURLE_OK);
  EXPECT_EQ(reused.newConnections, 0);
  ASSERT_EQ(firstHeld.wait_for(kTestDeadline), std::future_status::ready);
  ASSERT_EQ(secondHeld.wait_for(kTestDeadline), std::future_status::ready);
  EXPECT_EQ(firstHeld.get().newConnections + secondHeld.get().newConnections, 2);

  // Three connections went idle; two were kept: of three transfers at once, one connects anew.
  std::vector<std::future<HttpTransferOutcome>> together;
  for (int index = 0; index < 3; ++index) together.push_back(startTransfer("/brief"));
  long made = 0;
  for (auto& finished : together) {
    const HttpTransferOutcome outcome = finishedOutcome(finished);
    EXPECT_EQ(outcome.code, CURLE_OK);
    made += outcome.newConnections;
  }
  EXPECT_EQ(made, 1);
}

TEST(HttpMulti, DescriptorNumbersComeBackForNewConnections) {
  // Each exchange closes its connection, so the next one gets the same descriptor number: the reactor
  // must have let go of it.
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest& request) { return StandInResponse{.body = request.target}; });
  HttpTransferThread thread;
  for (int index = 0; index < 100; ++index) {
    HttpTransferRequest request{.url = plainURL(server, "/" + std::to_string(index))};
    request.profile.tuning.reuseConnections = false;
    const auto result = exchangeBlocking(thread.multi(), request);
    ASSERT_EQ(result.outcome.code, CURLE_OK) << index << ": " << result.outcome.errorText;
    ASSERT_EQ(result.response.body, "/" + std::to_string(index));
  }
}

TEST(HttpMulti, ReportsARefusedConnection) {
  HttpTransferThread thread;
  const auto result = exchangeBlocking(thread.multi(), {.url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/"});
  EXPECT_EQ(result.outcome.code, CURLE_COULDNT_CONNECT);
  EXPECT_NE(result.outcome.systemError, 0);
  EXPECT_FALSE(result.outcome.errorText.empty());
}

struct TlsCase {
  std::string name;
  std::function<void(HttpTrust&)> trust;
  CURLcode expectedCode;
};

void PrintTo(const TlsCase& testCase, std::ostream* out) { *out << testCase.name; }

class HttpTlsCases : public ::testing::TestWithParam<TlsCase> {};

TEST_P(HttpTlsCases, TrustOnlyWhatTheClientChose) {
  LoopbackHttpsServer server(stand_ins::testServerIdentity(), [](const StandInRequest&) { return StandInResponse{.body = "secure"}; });
  HttpTransferThread thread;
  HttpTransferRequest request{.url = "https://corvane-talvo.invalid/"};
  request.profile.connectTo = {"corvane-talvo.invalid:443:127.0.0.1:" + std::to_string(server.port())};
  GetParam().trust(request.profile.trust);
  const auto result = exchangeBlocking(thread.multi(), request);
  EXPECT_EQ(result.outcome.code, GetParam().expectedCode) << result.outcome.errorText;
  if (GetParam().expectedCode == CURLE_OK) {
    EXPECT_EQ(result.response.body, "secure");
  } else {
    EXPECT_NE(result.outcome.certificateVerification, 0);
  }
}

std::string testAuthorityDer() {
  const auto pem = foundation::readRegularFile(stand_ins::testCaCertificate(), 1 << 16);
  std::string body;
  std::istringstream lines(pem.value().bytes);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("-----")) body += line;
  }
  return foundation::base64Decode(body).value();
}

INSTANTIATE_TEST_SUITE_P(
    Trust, HttpTlsCases,
    ::testing::Values(TlsCase{"testAuthorityBundle",
                              [](HttpTrust& trust) { trust.certificateAuthorityFile = stand_ins::testCaCertificate(); },
                              CURLE_OK},
                      TlsCase{"testAuthorityAddedToTheSystemRoots",
                              [](HttpTrust& trust) { trust.extraRoots = HttpTrustedRoots::fromDer({testAuthorityDer()}).value(); },
                              CURLE_OK},
                      TlsCase{"systemRootsOnly", [](HttpTrust&) {}, CURLE_PEER_FAILED_VERIFICATION},
                      TlsCase{"anotherAuthority",
                              [](HttpTrust& trust) { trust.certificateAuthorityFile = stand_ins::testCaFile("other_ca.pem"); },
                              CURLE_PEER_FAILED_VERIFICATION}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

TEST(HttpTrustedRoots, RefusesWhatIsNotACertificate) {
  EXPECT_FALSE(HttpTrustedRoots::fromDer({"not a certificate"}).has_value());
  EXPECT_TRUE(HttpTrustedRoots::fromDer({}).has_value());
}

TEST(HttpMulti, CancelledMidBodyStopsWithoutAnotherWord) {
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest&) {
    return StandInResponse{.chunks = {{"first", 0ms}, {"second", 300ms}, {"third", 300ms}}};
  });
  HttpTransferThread thread;
  auto handler = std::make_shared<RecordingHandler>();
  auto firstPiece = handler->firstPiece();
  const auto transfer = thread.multi().start({.url = plainURL(server, "/stream")}, handler);
  ASSERT_EQ(firstPiece.wait_for(kTestDeadline), std::future_status::ready);
  thread.multi().cancel(transfer);
  // The rest of the stream would have come within 600 ms.
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(handler->body(), "first");
  EXPECT_EQ(handler->finishedCount(), 0);
}

TEST(HttpMulti, CancellingTheAwaitingCoroutineCancelsTheTransfer) {
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest&) { return StandInResponse{.stall = true}; });
  HttpTransferThread thread;
  boost::asio::io_context io;
  boost::asio::cancellation_signal cancel;
  auto awaited = foundation::testing::futureOfAwaitable(
      io.get_executor(), exchangeHttp(thread.multi(), {.url = plainURL(server, "/stall")}, HttpBodyLimit::atMost(64)),
      cancel.slot());
  io.run_for(200ms);
  cancel.emit(boost::asio::cancellation_type::terminal);
  io.run_for(2s);
  ASSERT_EQ(awaited.wait_for(0s), std::future_status::ready);
  try {
    awaited.get();
    ADD_FAILURE() << "the exchange ended as if answered";
  } catch (const boost::system::system_error& failure) {
    EXPECT_EQ(failure.code(), boost::asio::error::operation_aborted);
  }
}

TEST(HttpMulti, AwaitedExchangeGivesTheAnswer) {
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest&) { return StandInResponse{.body = "awaited"}; });
  HttpTransferThread thread;
  boost::asio::io_context io;
  auto awaited = foundation::testing::futureOfAwaitable(
      io.get_executor(), exchangeHttp(thread.multi(), {.url = plainURL(server, "/")}, HttpBodyLimit::atMost(64)));
  io.run_for(kTestDeadline);
  const auto result = awaited.get();
  EXPECT_EQ(result.outcome.code, CURLE_OK);
  EXPECT_EQ(result.response.body, "awaited");
}

TEST(HttpMulti, PausedTransferGoesOnWhenResumed) {
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest&) {
    return StandInResponse{.chunks = {{"held ", 0ms}, {"then ", 20ms}, {"the rest", 20ms}}};
  });
  HttpTransferThread thread;
  auto handler = std::make_shared<RecordingHandler>();
  handler->pauseOnFirstPiece();
  auto paused = handler->paused();
  auto finished = handler->finished();
  const auto transfer = thread.multi().start({.url = plainURL(server, "/stream")}, handler);
  ASSERT_EQ(paused.wait_for(kTestDeadline), std::future_status::ready);
  // While paused nothing more arrives, though the server has sent everything by now.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(handler->pieceCount(), 0U);
  thread.multi().resume(transfer);
  ASSERT_EQ(finished.wait_for(kTestDeadline), std::future_status::ready);
  EXPECT_EQ(finished.get().code, CURLE_OK);
  EXPECT_EQ(handler->body(), "held then the rest");
}

TEST(HttpMulti, ManyConcurrentTransfersShareOneThread) {
  constexpr int kTransfers = 64;
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest& request) {
    return StandInResponse{.chunks = {{"answer ", 0ms}, {request.target.substr(1), 50ms}}};
  });
  HttpTransferThread thread;
  std::vector<std::shared_ptr<RecordingHandler>> handlers;
  std::vector<std::future<HttpTransferOutcome>> finished;
  const auto started = std::chrono::steady_clock::now();
  for (int index = 0; index < kTransfers; ++index) {
    handlers.push_back(std::make_shared<RecordingHandler>());
    finished.push_back(handlers.back()->finished());
    thread.multi().start({.url = plainURL(server, "/" + std::to_string(index))}, handlers.back());
  }
  std::set<std::thread::id> threads;
  for (int index = 0; index < kTransfers; ++index) {
    ASSERT_EQ(finished[index].wait_for(kTestDeadline), std::future_status::ready);
    EXPECT_EQ(finished[index].get().code, CURLE_OK);
    EXPECT_EQ(handlers[index]->body(), "answer " + std::to_string(index));
    for (const auto id : handlers[index]->threads()) threads.insert(id);
  }
  EXPECT_EQ(threads.size(), 1U);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0U);
  // Each answer takes 50 ms; in turn they would take more than three seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

// A handler that fails the test when two of its calls overlap.
class OverlapCheckingHandler : public RecordingHandler {
 public:
  explicit OverlapCheckingHandler(std::atomic<int>& inside) : inside_(inside) {}
  BodyVerdict onBody(std::string_view piece) override {
    if (inside_.fetch_add(1) != 0) ADD_FAILURE() << "two handlers of one multi ran at once";
    std::this_thread::sleep_for(1ms);
    const BodyVerdict verdict = RecordingHandler::onBody(piece);
    inside_.fetch_sub(1);
    return verdict;
  }

 private:
  std::atomic<int>& inside_;
};

TEST(HttpMulti, OnAThreadPoolItsWorkNeverOverlaps) {
  constexpr int kTransfers = 24;
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest&) {
    return StandInResponse{.chunks = {{"a", 0ms}, {"b", 10ms}, {"c", 10ms}}};
  });
  boost::asio::thread_pool pool(4);
  std::atomic<int> inside = 0;
  std::vector<std::shared_ptr<OverlapCheckingHandler>> handlers;
  std::vector<std::future<HttpTransferOutcome>> finished;
  {
    HttpMulti multi(pool.get_executor());
    for (int index = 0; index < kTransfers; ++index) {
      handlers.push_back(std::make_shared<OverlapCheckingHandler>(inside));
      finished.push_back(handlers.back()->finished());
      multi.start({.url = plainURL(server, "/")}, handlers.back());
    }
    for (int index = 0; index < kTransfers; ++index) {
      ASSERT_EQ(finished[index].wait_for(kTestDeadline), std::future_status::ready);
      EXPECT_EQ(finished[index].get().code, CURLE_OK);
      EXPECT_EQ(handlers[index]->body(), "abc");
    }
    pool.stop();
    pool.join();
  }
}

TEST(HttpBlockingExchange, EndsWhenCancelledFromAnotherThreadOrAtItsDeadline) {
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest&) { return StandInResponse{.stall = true}; });
  HttpTransferThread thread;
  {
    HttpBlockingExchange exchange(thread.multi(), {.url = plainURL(server, "/stall")}, HttpBodyLimit::atMost(64));
    std::jthread canceller([&] {
      std::this_thread::sleep_for(100ms);
      exchange.cancel();
    });
    EXPECT_EQ(exchange.wait(std::chrono::steady_clock::now() + kTestDeadline).outcome.code, CURLE_ABORTED_BY_CALLBACK);
  }
  HttpBlockingExchange exchange(thread.multi(), {.url = plainURL(server, "/stall")}, HttpBodyLimit::atMost(64));
  EXPECT_EQ(exchange.wait(std::chrono::steady_clock::now() + 200ms).outcome.code, CURLE_OPERATION_TIMEDOUT);
}

TEST(HttpMulti, AbandonedFlagEndsATransfer) {
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest&) { return StandInResponse{.stall = true}; });
  HttpTransferThread thread;
  std::atomic<bool> abandoned = false;
  HttpBlockingExchange exchange(thread.multi(), {.url = plainURL(server, "/stall"), .abandoned = &abandoned},
                                HttpBodyLimit::atMost(64));
  std::this_thread::sleep_for(100ms);
  abandoned = true;
  EXPECT_EQ(exchange.wait(std::chrono::steady_clock::now() + kTestDeadline).outcome.code, CURLE_ABORTED_BY_CALLBACK);
}

TEST(HttpTransferThread, GoesAwayWithTransfersUnderWay) {
  LoopbackHttpsServer server(std::nullopt, [](const StandInRequest&) { return StandInResponse{.stall = true}; });
  auto handler = std::make_shared<RecordingHandler>();
  {
    HttpTransferThread thread;
    for (int index = 0; index < 4; ++index) thread.multi().start({.url = plainURL(server, "/stall")}, handler);
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(handler->finishedCount(), 0);
}

}  // namespace
}  // namespace platform::http
