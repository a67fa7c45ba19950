#include "foundation/concurrency/waitable_descriptor.hpp"

#include "foundation/concurrency/test_support.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/files/unique_descriptor.hpp"

namespace foundation {
namespace {

using test_support::isReady;

struct Pipe {
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    readEnd.emplace(ends[0]);
    writeEnd.emplace(ends[1]);
  }
  std::optional<UniqueDescriptor> readEnd;
  std::optional<UniqueDescriptor> writeEnd;
};

TEST(WaitableDuplicate, IsCloseOnExecAndLeavesTheOriginalOpen) {
  boost::asio::io_context io;
  Pipe pipe;
  {
    auto duplicate = waitableDuplicate(io.get_executor(), pipe.readEnd->get());
    ASSERT_TRUE(duplicate);
    EXPECT_NE(duplicate->native_handle(), pipe.readEnd->get());
    EXPECT_EQ(::fcntl(duplicate->native_handle(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  }
  EXPECT_GE(::fcntl(pipe.readEnd->get(), F_GETFD), 0);
  EXPECT_EQ(waitableDuplicate(io.get_executor(), -1).error(), EBADF);
}

TEST(WaitableDuplicate, WaitsUntilReadableAndDiscardsUntilTheEnd) {
  boost::asio::io_context io;
  test_support::PollGuard keepPolling(io.get_executor());
  Pipe pipe;
  auto watched = waitableDuplicate(io.get_executor(), pipe.readEnd->get());
  ASSERT_TRUE(watched);
  auto readable = boost::asio::co_spawn(io, waitUntilReadable(*watched), boost::asio::use_future);
  io.poll();
  EXPECT_FALSE(isReady(readable));
  const std::string chatter(200'000, 'e');  // more than the pipe holds
  ASSERT_EQ(::write(pipe.writeEnd->get(), "x", 1), 1);
  io.poll();
  ASSERT_TRUE(isReady(readable));
  readable.get();

  auto drained = boost::asio::co_spawn(io, discardUntilEnd(std::make_shared<boost::asio::posix::stream_descriptor>(
                                               std::move(*watched))),
                                       boost::asio::use_future);
  pipe.readEnd.reset();  // only the drain reads now
  ::fcntl(pipe.writeEnd->get(), F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  while (written < chatter.size()) {
    const ssize_t count = ::write(pipe.writeEnd->get(), chatter.data() + written, chatter.size() - written);
    if (count > 0) written += static_cast<std::size_t>(count);
    io.poll();
  }
  pipe.writeEnd.reset();
  io.poll();
  ASSERT_TRUE(isReady(drained));
  drained.get();
}

}  // namespace
}  // namespace foundation
