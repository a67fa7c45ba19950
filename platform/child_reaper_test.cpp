#include "platform/child_reaper.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/child_process.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;

// A child that ignores SIGTERM and never ends on its own, watched through a descriptor of the test's own.
struct StubbornChild {
  StubbornChild() : process(ChildProcess::spawn("/bin/sh", {"-c", "trap '' TERM; exec /bin/sleep 1000"}, {}).value()) {
    watch = static_cast<int>(::syscall(SYS_pidfd_open, process->processID(), 0));
    if (watch < 0) throw std::runtime_error("pidfd_open failed");
  }
  ~StubbornChild() { ::close(watch); }
  std::optional<ChildProcess> process;
  int watch = -1;
};

bool isGone(int watch) {
  // A process that was reaped takes no signal at all, not even the test signal 0.
  return ::syscall(SYS_pidfd_send_signal, watch, 0, nullptr, 0) == -1 && errno == ESRCH;
}

TEST(ChildReaper, DestroyingARunningChildReturnsAtOnceAndTheChildIsReapedOnceItHasEnded) {
  StubbornChild child;
  const auto before = std::chrono::steady_clock::now();
  child.process.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);

  pollfd ended{child.watch, POLLIN, 0};
  ASSERT_EQ(::poll(&ended, 1, 10'000), 1);
  ASSERT_TRUE(ChildReaper::shared().waitUntilIdle(10s));
  EXPECT_TRUE(isGone(child.watch));
}

TEST(ChildReaper, ReapsEveryAdoptedChildAndThenIsIdle) {
  ChildReaper reaper;
  EXPECT_TRUE(reaper.waitUntilIdle(0ms));
  StubbornChild first;
  StubbornChild second;
  for (auto* child : {&first, &second}) {
    const int own = static_cast<int>(::syscall(SYS_pidfd_open, child->process->processID(), 0));
    ASSERT_GE(own, 0);
    reaper.adopt(own);
  }
  EXPECT_FALSE(reaper.waitUntilIdle(0ms));
  for (auto* child : {&first, &second}) ASSERT_TRUE(child->process->sendSignal(SIGKILL));
  ASSERT_TRUE(reaper.waitUntilIdle(10s));
  EXPECT_TRUE(isGone(first.watch));
  EXPECT_TRUE(isGone(second.watch));
}

}  // namespace
}  // namespace platform
