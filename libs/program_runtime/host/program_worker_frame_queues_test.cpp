// The queues against a real process over real pipes: /bin/cat, which writes back every frame it is given
// and, like any worker, blocks writing once nobody reads its output.
#include "libs/program_runtime/host/program_worker_frame_queues.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "libs/code_identity/testing/signed_executable_package.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace program_runtime {
namespace {

using namespace std::chrono_literals;

constexpr foundation::FrameFormat kLittle1MiB{foundation::FrameByteOrder::littleEndian, 1'048'576};

class ProgramWorkerFrameQueuesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::ignoreBrokenPipeSignal(); }

  template <typename T>
  T complete(boost::asio::awaitable<T> operation) {
    auto future = boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future);
    driveUntil([&] { return future.wait_for(0s) == std::future_status::ready; });
    return future.get();
  }

  // Runs the context until `done` holds; fails the test when it never does.
  template <typename Condition>
  void driveUntil(Condition done) {
    const auto limit = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the queues never got there";
      io_.restart();
      io_.run_one_for(50ms);
    }
  }

  std::shared_ptr<ProgramWorkerConnection> startCat(foundation::FrameFormat format) {
    const ProgramWorkerLaunch launch{.executable = package_.executablePath(),
                                     .label = "cat",
                                     .identifier = "test.cat",
                                     .identityCheck = package_.identityCheck(),
                                     .blocking = package_.blocking(),
                                     .arguments = {},
                                     .frameFormat = format};
    auto started = complete(ProgramWorkerConnection::start(launch));
    if (!started) throw std::runtime_error("cat did not start");
    return *started;
  }

  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  wayfern::testing::SignedExecutablePackage package_{"/bin/cat", "Contents/Helpers/cat", "test.cat"};
};

TEST_F(ProgramWorkerFrameQueuesTest, LargeFramesBothWaysAtOnceNeverDeadlock) {
  auto worker = startCat(kLittle1MiB);
  ProgramWorkerFrameQueues queues(worker, io_.get_executor(), 16);
  // Each frame is sixteen times what a pipe holds: cat blocks writing the first back while we are still
  // writing the second, and only reading meanwhile lets both through.
  std::vector<std::string> sent;
  for (char fill : {'a', 'b', 'c', 'd'}) sent.push_back(std::string(1'048'576, fill));
  for (const auto& body : sent) queues.enqueue(body);
  std::vector<std::string> received;
  driveUntil([&] {
    while (auto body = queues.takeInbound()) received.push_back(std::move(*body));
    return received.size() == sent.size();
  });
  EXPECT_EQ(received, sent);
  EXPECT_TRUE(queues.outboundIdle());
  EXPECT_EQ(queues.outboundFailure(), std::nullopt);
  EXPECT_EQ(queues.inboundEnd(), std::nullopt);
  (void)complete(worker->terminate(clock_, 2s));
}

TEST_F(ProgramWorkerFrameQueuesTest, FramesRunFromOneByteThroughTheFormatsMaximum) {
  auto worker = startCat(foundation::FrameFormat{foundation::FrameByteOrder::littleEndian, 8});
  ProgramWorkerFrameQueues queues(worker, io_.get_executor(), 16);
  EXPECT_EQ(complete(worker->sendFrameBody(std::string(9, 'x'))), std::unexpected(ProgramWorkerFailure::messageTooLarge));
  EXPECT_EQ(complete(worker->sendFrameBody("")), std::unexpected(ProgramWorkerFailure::messageTooLarge));
  queues.enqueue("12345678");
  queues.enqueue("1");
  std::vector<std::string> received;
  driveUntil([&] {
    while (auto body = queues.takeInbound()) received.push_back(std::move(*body));
    return received.size() == 2;
  });
  EXPECT_EQ(received, (std::vector<std::string>{"12345678", "1"}));
  (void)complete(worker->terminate(clock_, 2s));
}

TEST_F(ProgramWorkerFrameQueuesTest, AWorkerThatEndedEndsBothQueues) {
  auto worker = startCat(kLittle1MiB);
  ProgramWorkerFrameQueues queues(worker, io_.get_executor(), 16);
  worker->closeInput();
  driveUntil([&] { return queues.inboundEnd().has_value(); });
  EXPECT_EQ(queues.inboundEnd(), ProgramWorkerFailure::workerExited);
  queues.enqueue("late");
  driveUntil([&] { return queues.outboundIdle(); });
  EXPECT_EQ(queues.outboundFailure(), ProgramWorkerFailure::workerExited);
  const auto ended = complete(worker->awaitEnd(clock_, 2s));
  EXPECT_EQ(ended, platform::ChildTermination(platform::ChildTermination::Kind::exited, 0));
}

TEST_F(ProgramWorkerFrameQueuesTest, ReadingStopsAtTheMaximumWithoutAFailure) {
  auto worker = startCat(kLittle1MiB);
  ProgramWorkerFrameQueues queues(worker, io_.get_executor(), 2);
  for (const char* body : {"1", "2", "3"}) queues.enqueue(body);
  driveUntil([&] { return queues.outboundIdle(); });
  std::vector<std::string> received;
  driveUntil([&] {
    while (auto body = queues.takeInbound()) received.push_back(std::move(*body));
    return received.size() == 2;
  });
  io_.restart();
  io_.run_for(100ms);
  EXPECT_FALSE(queues.hasInbound());
  EXPECT_EQ(queues.inboundEnd(), std::nullopt);
  (void)complete(worker->terminate(clock_, 2s));
}

}  // namespace
}  // namespace program_runtime
