#include "app/computer_use/input/process/process_instance_identity.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace wayfern {
namespace {

TEST(ProcessInstanceIdentity, TwoReadsOfOneRunningProcessAreEqual) {
  const auto first = MacOSComputerProcessInstanceIdentityResolver::identity(getpid());
  const auto second = MacOSComputerProcessInstanceIdentityResolver::identity(getpid());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(first->processID, getpid());
}

TEST(ProcessInstanceIdentity, AnotherProcessDiffersAndAnEndedOneFailsWithTheErrorNumber) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  const auto running = MacOSComputerProcessInstanceIdentityResolver::identity(child);
  ASSERT_TRUE(running);
  const auto self = MacOSComputerProcessInstanceIdentityResolver::identity(getpid());
  ASSERT_TRUE(self);
  EXPECT_NE(*running, *self);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  const auto ended = MacOSComputerProcessInstanceIdentityResolver::identity(child);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().kind, ComputerScrollWindowRoutingFailure::Case::syntheticFocusProcessInspectionFailed);
  EXPECT_EQ(ended.error().statusCode, ESRCH);
}

}  // namespace
}  // namespace wayfern
