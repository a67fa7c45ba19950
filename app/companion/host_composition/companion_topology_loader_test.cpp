#include "app/companion/host_composition/companion_topology_loader.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

// A provider that answers `answer` and notes the thread of each read.
class ThreadNotingTopology final : public DesktopTopologyProviding {
 public:
  std::expected<DesktopTopology, DisplayTopologyError> currentTopology() override {
    readers.push_back(std::this_thread::get_id());
    if (duringRead) duringRead();
    return answer;
  }
  std::expected<DesktopTopology, DisplayTopologyError> answer = wayfern::testing::singleDisplayTopology();
  std::vector<std::thread::id> readers;
  std::function<void()> duringRead;
};

class CompanionTopologyLoaderTest : public ::testing::Test {
 protected:
  // One load started off the main context, the main context turning on this thread until it answers.
  std::expected<DesktopTopology, DisplayTopologyError> load(const CompanionTargetTopologyLoader& loader) {
    auto loaded = foundation::testing::futureOfAwaitable(elsewhere_.get_executor(), loader());
    EXPECT_TRUE(foundation::testing::runIoContextUntil(
        main_, [&] { return loaded.wait_for(0s) == std::future_status::ready; }, 5s))
        << "the load never answered";
    return loaded.get();
  }

  boost::asio::io_context main_;
  boost::asio::thread_pool elsewhere_{1};
  std::shared_ptr<ThreadNotingTopology> provider_ = std::make_shared<ThreadNotingTopology>();
};

TEST_F(CompanionTopologyLoaderTest, EachLoadReadsTheProviderOnTheMainContextAndKeepsItsHoldBalanced) {
  std::optional<CompanionTargetTopologyLoader> loader =
      companionTopologyLoaderOnMainContext(main_.get_executor(), provider_);
  ASSERT_EQ(provider_.use_count(), 2);

  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(load(*loader), wayfern::testing::singleDisplayTopology());
    // A load that let go of the provider once more than it took it would free it under its other holders.
    ASSERT_EQ(provider_.use_count(), 2);
  }
  EXPECT_EQ(provider_->readers, std::vector<std::thread::id>(3, std::this_thread::get_id()));

  loader.reset();
  EXPECT_EQ(provider_.use_count(), 1);
}

TEST_F(CompanionTopologyLoaderTest, ALoadGivesTheProvidersErrorToTheOperation) {
  provider_->answer = std::unexpected(DisplayTopologyError::primaryDisplayMissing{7});
  const auto loader = companionTopologyLoaderOnMainContext(main_.get_executor(), provider_);

  const auto loaded = load(loader);

  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), DisplayTopologyError::primaryDisplayMissing{7});
  EXPECT_EQ(provider_.use_count(), 2);
}

// The operation that loads may be cancelled on the main context as the read ends (a turn stopped while
// the target window moves). The cancellation reaches the caller; the read's own frame has ended and
// nothing of it throws out of the main context's run.
TEST_F(CompanionTopologyLoaderTest, ACallerCancelledAsTheReadEndsIsCancelledWithoutTheMainContextFailing) {
  const auto loader = companionTopologyLoaderOnMainContext(main_.get_executor(), provider_);
  boost::asio::cancellation_signal cancel;
  provider_->duringRead = [&] { cancel.emit(boost::asio::cancellation_type::terminal); };

  auto loaded = foundation::testing::futureOfAwaitable(main_.get_executor(), loader(), cancel.slot());
  bool answered = false;
  EXPECT_NO_THROW(answered = foundation::testing::runIoContextUntil(
                      main_, [&] { return loaded.wait_for(0s) == std::future_status::ready; }, 5s))
      << "the cancellation reached the read's ended frame and threw out of the main context";
  ASSERT_TRUE(answered) << "the load never answered";
  EXPECT_EQ(provider_->readers.size(), 1u);
  try {
    const auto topology = loaded.get();
    EXPECT_EQ(topology, wayfern::testing::singleDisplayTopology());
  } catch (const boost::system::system_error& cancelled) {
    EXPECT_EQ(cancelled.code(), boost::asio::error::operation_aborted);
  }
}

// A load whose caller is cancelled on its own context after the read has ended on the main context: the
// caller ends and lets go of its signal, and what the cancellation handed to the main context meanwhile
// reaches nothing of the ended call.
TEST_F(CompanionTopologyLoaderTest, ACancellationArrivingAfterTheReadEndedReachesNothingOfTheCall) {
  const auto loader = companionTopologyLoaderOnMainContext(main_.get_executor(), provider_);
  boost::asio::io_context caller;
  auto cancel = std::make_unique<boost::asio::cancellation_signal>();
  const auto turn = [](boost::asio::io_context& context) {
    context.restart();
    context.poll();
  };

  auto loaded = foundation::testing::futureOfAwaitable(caller.get_executor(), loader(), cancel->slot());
  turn(caller);  // the read is handed to the main context
  boost::asio::post(caller, [&] { cancel->emit(boost::asio::cancellation_type::terminal); });
  turn(main_);   // the read ends; its answer is handed to the caller
  turn(caller);  // the cancellation, then the answer
  ASSERT_EQ(loaded.wait_for(0s), std::future_status::ready) << "the load never answered";
  cancel.reset();
  turn(main_);

  EXPECT_EQ(provider_->readers.size(), 1u);
  EXPECT_EQ(provider_.use_count(), 2);
}

}  // namespace
}  // namespace wayfern
