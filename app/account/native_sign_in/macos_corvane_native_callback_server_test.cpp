#include "app/account/native_sign_in/macos_corvane_native_callback_server.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "app/account/native_sign_in/testing/loopback_http_test_client.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

// The server on a real loopback socket, served on a thread of its own; the test speaks to it as the
// browser, a stray local program or a slow client would.
namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using AuthFailure = CorvaneAuthenticationFailure;

const std::string kOrigin = "https://www.corvane-talvo.test";
const std::string kNonce(64, 'a');
const std::string kServerToken = "callback-token-0123456789";

std::string responseBytes(std::string_view status, std::string_view body) {
  return "HTTP/1.1 " + std::string(status) +
         "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: POST, OPTIONS\r\n"
         "Access-Control-Allow-Headers: Content-Type\r\nAccess-Control-Allow-Private-Network: true\r\n"
         "Cache-Control: no-store\r\nConnection: close\r\n\r\n" +
         std::string(body);
}
const std::string kForbidden = responseBytes("403 Forbidden", R"({"ok":false})");
const std::string kBadRequest = responseBytes("400 Bad Request", R"({"ok":false})");

class MacOSCorvaneNativeCallbackServerTest : public ::testing::Test {
 protected:
  MacOSCorvaneNativeCallbackServerTest() {
    auto created = MacOSCorvaneNativeCallbackServer::create(io_.get_executor(), clock_, kOrigin);
    if (!created) throw std::runtime_error("the callback server could not listen");
    server_ = *created;
    serving_ = std::jthread([this] { io_.run(); });
  }
  ~MacOSCorvaneNativeCallbackServerTest() override {
    work_.reset();
    io_.stop();
  }

  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    return foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation)).get();
  }
  // Waits, bounded, until `sleepers` waits sleep on the clock (they are reached on the io thread).
  void awaitSleepers(std::size_t sleepers) {
    ASSERT_TRUE(clock_.waitForSleepers(sleepers, kWaitLimit)) << clock_.pendingSleeperCount() << " sleep on the clock";
  }

  std::future<MacOSCorvaneNativeCallbackServer::TokenResult> startWaiting() {
    return foundation::testing::futureOfAwaitable(io_.get_executor(), server_->waitForCallback(kNonce, 300s));
  }
  std::string host() const { return "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n"; }
  std::string pageHeaders() const { return host() + "Origin: " + kOrigin + "\r\nContent-Type: application/json\r\n"; }
  std::string post(std::string_view nonce, std::string_view token) const {
    return testing::callbackRequest("POST", pageHeaders(),
                                    R"({"token":")" + std::string(token) + R"(","nonce":")" + std::string(nonce) + R"("})");
  }
  std::string exchange(std::string_view request) { return testing::exchangeWithCallbackServer(server_->port(), request); }

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  foundation::VirtualClock clock_;
  std::shared_ptr<MacOSCorvaneNativeCallbackServer> server_;
  std::jthread serving_;
};

TEST_F(MacOSCorvaneNativeCallbackServerTest, ThePagesPreflightAndPostDeliverTheToken) {
  auto waiting = startWaiting();
  EXPECT_EQ(exchange(testing::callbackRequest("OPTIONS", host() + "Origin: " + kOrigin + "\r\n")),
            responseBytes("204 No Content", ""));
  // Other members and a charset beside the token and nonce are fine.
  const std::string body = R"({"nonce":")" + kNonce + R"(","token":"Bearer )" + kServerToken + R"(","extra":1})";
  EXPECT_EQ(exchange(testing::callbackRequest(
                "POST", host() + "Origin: " + kOrigin + "\r\nContent-Type: application/json; charset=utf-8\r\n", body)),
            responseBytes("200 OK", R"({"ok":true})"));
  EXPECT_EQ(waiting.get(), "Bearer " + kServerToken);
  const auto diagnostics = server_->diagnostics();
  EXPECT_EQ(diagnostics.callbackChannel, "jsonPost");
  EXPECT_EQ(diagnostics.tokenShape, CorvaneCallbackTokenShape::of("Bearer " + kServerToken, std::nullopt));
  EXPECT_TRUE(diagnostics.rejectedCallbacks.empty()) << "a preflight is no rejection";
  // Stopped with the wait: nobody listens any more.
  EXPECT_THROW(testing::LoopbackConnection{server_->port()}, std::runtime_error);
}

TEST_F(MacOSCorvaneNativeCallbackServerTest, BadRequestsAreTurnedAwayWithoutEndingTheWait) {
  auto waiting = startWaiting();
  const std::string localhostHost = "Host: localhost:" + std::to_string(server_->port()) + "\r\n";
  const struct {
    const char* name;
    std::string request;
    std::string answer;  // empty: closed without an answer
    AuthFailure rejection;
  } cases[] = {
      {"preflight from another origin", testing::callbackRequest("OPTIONS", host() + "Origin: https://evil.test\r\n"),
       kForbidden, AuthFailure::callbackOriginInvalid()},
      {"host by name", testing::callbackRequest("POST", localhostHost + "Origin: " + kOrigin +
                                                           "\r\nContent-Type: application/json\r\n", "{}"),
       kForbidden, AuthFailure::callbackOriginInvalid()},
      {"other path", "POST /other HTTP/1.1\r\n" + pageHeaders() + "Content-Length: 2\r\n\r\n{}", kForbidden,
       AuthFailure::callbackOriginInvalid()},
      {"plain text", testing::callbackRequest("POST", host() + "Origin: " + kOrigin + "\r\nContent-Type: text/plain\r\n",
                                              "{}"),
       responseBytes("415 Unsupported Media Type", R"({"ok":false})"), AuthFailure::callbackRequestInvalid()},
      {"body not JSON", testing::callbackRequest("POST", pageHeaders(), "token=x"), kBadRequest,
       AuthFailure::callbackRequestInvalid()},
      {"token not a string", testing::callbackRequest("POST", pageHeaders(), R"({"token":1,"nonce":")" + kNonce + "\"}"),
       kBadRequest, AuthFailure::callbackRequestInvalid()},
      {"wrong nonce", post(std::string(64, 'b'), kServerToken), kForbidden, AuthFailure::callbackNonceMismatch()},
      {"unacceptable token", post(kNonce, " padded-token-0123"), kBadRequest, AuthFailure::callbackTokenInvalid()},
      {"other method", testing::callbackRequest("GET", pageHeaders()),
       responseBytes("405 Method Not Allowed", R"({"ok":false})"), AuthFailure::callbackRequestInvalid()},
      {"no content length", "POST /callback HTTP/1.1\r\n" + pageHeaders() + "\r\n", "",
       AuthFailure::callbackRequestInvalid()},
      {"chunked", "POST /callback HTTP/1.1\r\n" + pageHeaders() + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
       "", AuthFailure::callbackRequestInvalid()},
      {"header twice", "POST /callback HTTP/1.1\r\n" + pageHeaders() + host() + "Content-Length: 2\r\n\r\n{}", "",
       AuthFailure::callbackRequestInvalid()},
      {"junk", "\x16\x03\x01 hello there\r\n\r\n", "", AuthFailure::callbackRequestInvalid()},
      {"HTTP/1.0", "OPTIONS /callback HTTP/1.0\r\n" + host() + "Origin: " + kOrigin + "\r\n\r\n", "",
       AuthFailure::callbackRequestInvalid()},
      {"bytes after the request", post(kNonce, kServerToken) + "GET / HTTP/1.1\r\n\r\n", "",
       AuthFailure::callbackRequestInvalid()},
      {"declared body too large", "POST /callback HTTP/1.1\r\n" + pageHeaders() + "Content-Length: 65536\r\n\r\n{", "",
       AuthFailure::callbackRequestTooLarge(65'536)},
      {"head too large", "POST /callback HTTP/1.1\r\nX-Filler: " + std::string(70'000, 'x') + "\r\n\r\n", "",
       AuthFailure::callbackRequestTooLarge(65'536)},
  };
  std::vector<AuthFailure> expected;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(exchange(testCase.request), testCase.answer);
    expected.push_back(testCase.rejection);
  }
  EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout) << "no bad request ends the sign-in";
  EXPECT_EQ(exchange(post(kNonce, kServerToken)), responseBytes("200 OK", R"({"ok":true})"));
  EXPECT_EQ(waiting.get(), kServerToken);
  EXPECT_EQ(server_->diagnostics().rejectedCallbacks, expected);
}

TEST_F(MacOSCorvaneNativeCallbackServerTest, ASlowClientIsDroppedAfterFifteenSecondsAndTheNextIsServed) {
  auto waiting = startWaiting();
  testing::LoopbackConnection slow(server_->port());
  slow.send("POST /callback HTTP/1.1\r\n");
  // The server is reading it (the read's timer is armed) before the time moves.
  awaitSleepers(2);
  clock_.advance(15s);
  EXPECT_EQ(slow.receiveAll(), "");
  EXPECT_EQ(exchange(post(kNonce, kServerToken)), responseBytes("200 OK", R"({"ok":true})"));
  EXPECT_EQ(waiting.get(), kServerToken);
  EXPECT_EQ(server_->diagnostics().rejectedCallbacks, std::vector<AuthFailure>{AuthFailure::callbackRequestInvalid()});
}

TEST_F(MacOSCorvaneNativeCallbackServerTest, TheThirtyThirdRejectionEndsTheWait) {
  auto waiting = startWaiting();
  for (int request = 0; request < 33; ++request) exchange(post(std::string(64, 'c'), kServerToken));
  EXPECT_EQ(waiting.get(), std::unexpected(AuthFailure::callbackRequestRejectionLimitExceeded(32)));
  const auto diagnostics = server_->diagnostics();
  EXPECT_EQ(diagnostics.rejectedCallbacks.size(), 32u);
  EXPECT_EQ(diagnostics.omittedRejections, 1);
}

TEST_F(MacOSCorvaneNativeCallbackServerTest, ADeepLinkWithTheNonceWinsOnceWithinItsTime) {
  await(server_->armDeepLink(kNonce, 300s));
  auto waiting = startWaiting();
  exchange(post(std::string(64, 'd'), kServerToken));
  EXPECT_FALSE(await(server_->acceptDeepLink({kServerToken, std::string(64, 'e'), false})));
  EXPECT_TRUE(await(server_->acceptDeepLink({kServerToken, kNonce, true})));
  EXPECT_EQ(waiting.get(), kServerToken);
  EXPECT_FALSE(await(server_->acceptDeepLink({kServerToken, kNonce, true}))) << "a second deep link is too late";
  const auto diagnostics = server_->diagnostics();
  EXPECT_EQ(diagnostics.callbackChannel, "deepLink");
  EXPECT_EQ(diagnostics.tokenShape, CorvaneCallbackTokenShape::of(kServerToken, true));
  EXPECT_EQ(diagnostics.rejectedCallbacks,
            (std::vector<AuthFailure>{AuthFailure::callbackNonceMismatch(), AuthFailure::callbackNonceMismatch()}));
}

TEST_F(MacOSCorvaneNativeCallbackServerTest, ConnectionsStillWaitingWhenADeepLinkWinsAreClosedAtOnce) {
  await(server_->armDeepLink(kNonce, 300s));
  auto waiting = startWaiting();
  testing::LoopbackConnection inFlight(server_->port());
  inFlight.send("POST /callback HTTP/1.1\r\n");
  // The server is reading it, so the next ones wait in the listening socket's queue.
  awaitSleepers(2);
  testing::LoopbackConnection queuedFirst(server_->port());
  testing::LoopbackConnection queuedSecond(server_->port());
  queuedFirst.send(post(kNonce, kServerToken));
  queuedSecond.send(post(kNonce, kServerToken));
  EXPECT_TRUE(await(server_->acceptDeepLink({kServerToken, kNonce, true})));
  EXPECT_EQ(waiting.get(), kServerToken);
  // No time passes: only the end of the wait can close them.
  for (testing::LoopbackConnection* connection : {&inFlight, &queuedFirst, &queuedSecond}) {
    EXPECT_EQ(connection->receiveAll(), "");
  }
}

TEST_F(MacOSCorvaneNativeCallbackServerTest, ADeepLinkAfterItsTimeIsNeitherTakenNorRecorded) {
  await(server_->armDeepLink(kNonce, 300s));
  clock_.advance(300s);
  EXPECT_FALSE(await(server_->awaitsDeepLink()));
  EXPECT_FALSE(await(server_->acceptDeepLink({kServerToken, kNonce, false})));
  EXPECT_TRUE(server_->diagnostics().rejectedCallbacks.empty());
}

TEST_F(MacOSCorvaneNativeCallbackServerTest, AStopOrTheTimeOutEndsTheWait) {
  auto waiting = startWaiting();
  awaitSleepers(1);
  await(server_->stop());
  EXPECT_EQ(waiting.get(), std::unexpected(AuthFailure::callbackCancelled()));
  EXPECT_EQ(await(server_->waitForCallback(kNonce, 300s)), std::unexpected(AuthFailure::callbackCancelled()));

  auto other = MacOSCorvaneNativeCallbackServer::create(io_.get_executor(), clock_, kOrigin);
  ASSERT_TRUE(other);
  auto timing = foundation::testing::futureOfAwaitable(io_.get_executor(), (*other)->waitForCallback(kNonce, 300s));
  awaitSleepers(1);
  clock_.advance(300s);
  EXPECT_EQ(timing.get(), std::unexpected(AuthFailure::callbackTimedOut()));
}

}  // namespace
}  // namespace wayfern
