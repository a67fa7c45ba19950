// The session's end against the account service stand-in: it never blocks the strand it is dropped on
// when nothing needs waiting for, and a transfer on a shared thread still answers after it.
#include "app/account/account_client/api/corvane_url_session.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <future>
#include <thread>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/http/http_transfer_thread.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using stand_ins::AccountServiceStandIn;

// Drops a session on its strand, as an actor that owns one does when it goes away.
class SessionOwner : public foundation::Actor {
 public:
  SessionOwner(const boost::asio::any_io_executor& executor, std::shared_ptr<CorvaneURLSession> session)
      : Actor(executor), session_(std::move(session)) {}

  boost::asio::awaitable<void> drop() {
    return onStrand([this]() -> boost::asio::awaitable<void> {
      session_.reset();
      co_return;
    });
  }

 private:
  std::shared_ptr<CorvaneURLSession> session_;
};

CorvaneHTTPRequest usageRequest() {
  return {.method = "GET", .url = AccountServiceStandIn::webBaseURL() + std::string(AccountServiceStandIn::kUsagePath),
          .headers = {}, .body = std::nullopt};
}

class CorvaneURLSessionEndTest : public ::testing::Test {
 protected:
  // Runs `operation` on the test's own io thread to its end.
  template <typename T>
  T runOnIoThread(boost::asio::awaitable<T> operation) {
    return boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future).get();
  }
  void TearDown() override {
    work_.reset();
    ioThread_.join();
  }

  AccountServiceStandIn service_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  std::thread ioThread_{[this] { io_.run(); }};
};

TEST_F(CorvaneURLSessionEndTest, AnIdleSessionOnAThreadOfItsOwnEndsOnAnActorsStrand) {
  SessionOwner owner(io_.get_executor(), testing::sessionReaching(service_));
  runOnIoThread(owner.drop());  // a wait on the strand would stop a debug build here
}

TEST_F(CorvaneURLSessionEndTest, OnASharedThreadTheSessionEndsAtOnceAndItsTransferStillAnswers) {
  const auto transfers = std::make_shared<platform::http::HttpTransferThread>();  // the application's
  CorvaneURLSessionConfiguration configuration;
  configuration.transfers = transfers;
  auto session = testing::sessionReaching(service_, std::move(configuration));
  service_.holdNext(AccountServiceStandIn::kUsagePath);
  auto answer = boost::asio::co_spawn(io_, session->send(usageRequest(), 4096), boost::asio::use_future);
  ASSERT_TRUE(service_.waitUntilHeld(foundation::testing::kWaitLimit));

  SessionOwner owner(io_.get_executor(), std::move(session));
  const auto dropped = std::chrono::steady_clock::now();
  runOnIoThread(owner.drop());
  EXPECT_LT(std::chrono::steady_clock::now() - dropped, std::chrono::milliseconds(500));

  service_.releaseHeld();
  ASSERT_EQ(answer.wait_for(kWaitLimit), std::future_status::ready);
  const auto response = answer.get();
  ASSERT_TRUE(response.has_value()) << response.error().code;
  EXPECT_EQ(response->statusCode, 200);
}

}  // namespace
}  // namespace wayfern
