#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

namespace wayfern {
namespace {

class MacOSCorvaneCredentialBrokerTest : public ::testing::Test {
 protected:
  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    auto result = boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future);
    io_.restart();
    io_.run();
    return result.get();
  }

  boost::asio::io_context io_;
  MacOSCorvaneCredentialBroker broker_{io_.get_executor()};
};

TEST_F(MacOSCorvaneCredentialBrokerTest, ObserversReceiveEveryChangeInEpochOrder) {
  EXPECT_EQ(run(broker_.currentCredential()), std::nullopt);
  auto updates = run(broker_.accessTokenUpdates());
  EXPECT_EQ(run(broker_.establish("Bearer first")), CorvaneCredentialEpoch{1});
  EXPECT_EQ(run(broker_.establish("second")), CorvaneCredentialEpoch{2});
  EXPECT_EQ(run(broker_.currentCredential()), (CorvaneAccessToken{"second", {2}}));
  EXPECT_EQ(run(broker_.clear(std::nullopt)), CorvaneCredentialEpoch{3});
  EXPECT_EQ(run(broker_.currentCredential()), std::nullopt);

  const std::vector<CorvaneAccessTokenUpdate> expected = {
      CorvaneAccessTokenUpdate::established({"Bearer first", {1}}),
      CorvaneAccessTokenUpdate::established({"second", {2}}),
      CorvaneAccessTokenUpdate::cleared({3}, std::nullopt)};
  for (const auto& update : expected) EXPECT_EQ(run(updates->next()), update);

  // A dropped stream is forgotten; a later observer sees only what comes after it registered.
  updates.reset();
  auto later = run(broker_.accessTokenUpdates());
  run(broker_.establish("third"));
  EXPECT_EQ(run(later->next()), CorvaneAccessTokenUpdate::established({"third", {4}}));
}

}  // namespace
}  // namespace wayfern
