#include "app/companion/closed_window_proofs/companion_closed_window_proof_store.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <optional>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern::companion_closed_window_proof_tests {
namespace {

using namespace std::chrono_literals;
using Failure = CompanionClosedWindowProofStoreFailure;
using Store = CompanionClosedWindowProofStore;

constexpr WindowIdentity kClosed{7, 100};

class ClosedWindowProofStoreTest : public ::testing::Test {
 protected:
  template <typename T>
  T settle(boost::asio::awaitable<T> operation) {
    auto answer = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    io_.restart();
    io_.run();  // nothing in the store waits, so running out of work means the answer is there
    return answer.get();
  }
  bool recorded(WindowIdentity identity) { return settle(store_.recordClosedWindowProof(identity)).has_value(); }
  bool proven(WindowIdentity identity) { return settle(store_.hasClosureProof(identity)); }

  foundation::VirtualClock clock_;
  boost::asio::io_context io_;
  Store store_{io_.get_executor(), clock_};
};

// When a proof recorded at 0 s (and again at `renewedAfter`, when set) answers, read at `readAfter`.
TEST_F(ClosedWindowProofStoreTest, AProofHoldsForTenMinutesFromItsLastRecording) {
  struct ExpiryCase {
    std::string_view name;
    std::optional<std::chrono::milliseconds> renewedAfter;
    std::chrono::milliseconds readAfter;
    bool proven;
  };
  const std::vector<ExpiryCase> cases{
      {"at once", std::nullopt, 0ms, true},
      {"just before its end", std::nullopt, 599'900ms, true},
      {"at its end", std::nullopt, 600'000ms, false},
      {"after its end", std::nullopt, 3'600'000ms, false},
      {"renewed: counted from the second recording", 5'000ms, 604'900ms, true},
      {"renewed: ends ten minutes after the second recording", 5'000ms, 605'000ms, false},
  };
  for (const auto& expiry : cases) {
    SCOPED_TRACE(expiry.name);
    foundation::VirtualClock clock;
    Store store(io_.get_executor(), clock);
    const auto start = clock.now();
    ASSERT_TRUE(settle(store.recordClosedWindowProof(kClosed)));
    if (expiry.renewedAfter) {
      clock.advanceTo(start + *expiry.renewedAfter);
      ASSERT_TRUE(settle(store.recordClosedWindowProof(kClosed)));
    }
    clock.advanceTo(start + expiry.readAfter);
    EXPECT_EQ(settle(store.hasClosureProof(kClosed)), expiry.proven);
    // Reading again a moment later answers by the same end.
    clock.advance(1ms);
    const auto end = expiry.renewedAfter.value_or(0ms) + Store::kProofLifetime;
    EXPECT_EQ(settle(store.hasClosureProof(kClosed)), expiry.readAfter + 1ms < end);
  }
}

TEST_F(ClosedWindowProofStoreTest, TheLifetimeCountsTheTimeTheMachineSlept) {
  ASSERT_TRUE(recorded(kClosed));
  clock_.simulateMachineSleep(600s);
  EXPECT_FALSE(proven(kClosed));
}

TEST_F(ClosedWindowProofStoreTest, AProofAnswersForItsOwnWindowOnly) {
  EXPECT_FALSE(proven(kClosed));
  ASSERT_TRUE(recorded(kClosed));
  EXPECT_TRUE(proven(kClosed));
  EXPECT_FALSE(proven({7, 200}));
  EXPECT_FALSE(proven({8, 100}));
}

TEST_F(ClosedWindowProofStoreTest, ReadersAskingTogetherAllSeeTheProof) {
  ASSERT_TRUE(recorded(kClosed));
  auto first = foundation::testing::futureOfAwaitable(io_.get_executor(), store_.hasClosureProof(kClosed));
  auto second = foundation::testing::futureOfAwaitable(io_.get_executor(), store_.hasClosureProof(kClosed));
  io_.restart();
  io_.run();
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(second.get());
}

TEST_F(ClosedWindowProofStoreTest, AFullStoreRefusesNewWindowsUntilAProofExpires) {
  const auto windowNumbered = [](std::uint32_t number) { return WindowIdentity{number, 100}; };
  const auto last = windowNumbered(Store::kCapacity);
  for (std::uint32_t number = 1; number < Store::kCapacity; ++number) ASSERT_TRUE(recorded(windowNumbered(number)));
  clock_.advance(1s);
  ASSERT_TRUE(recorded(last));

  const auto beyond = windowNumbered(Store::kCapacity + 1);
  const auto refused = settle(store_.recordClosedWindowProof(beyond));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Failure::capacityExceeded(128));
  EXPECT_FALSE(proven(beyond));
  // Renewing a held window is no new window: it goes through in the full store.
  EXPECT_TRUE(recorded(windowNumbered(1)));
  EXPECT_FALSE(recorded(beyond));

  // Ten minutes after the first recordings, those not renewed end and their places are free again.
  clock_.advance(Store::kProofLifetime - 1s);
  EXPECT_TRUE(recorded(beyond));
  EXPECT_TRUE(recorded(windowNumbered(Store::kCapacity + 2)));
  EXPECT_FALSE(proven(windowNumbered(2)));
  EXPECT_TRUE(proven(windowNumbered(1)));
  EXPECT_TRUE(proven(last));
}

}  // namespace
}  // namespace wayfern::companion_closed_window_proof_tests
