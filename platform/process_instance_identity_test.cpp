#include "platform/process_instance_identity.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"

namespace platform {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

TEST(ProcessInstanceIdentity, ARunningProcessReadsTheSameUntilItEnds) {
  auto child = ChildProcess::spawn(ExecutableFile("/bin/cat"), {}, {});
  ASSERT_TRUE(child.has_value()) << child.error().describe();
  const auto first = readProcessInstanceIdentity(child->processID());
  ASSERT_TRUE(first.has_value()) << first.error().describe();
  EXPECT_EQ(first->processID, child->processID());
  EXPECT_EQ(readProcessInstanceIdentity(child->processID()), first);
  EXPECT_TRUE(processInstanceIsRunning(*first));

  // Another start time under the same id is another instance.
  auto reused = *first;
  reused.startMicroseconds += 1;
  EXPECT_FALSE(processInstanceIsRunning(reused));

  child->closeStandardInput();
  ASSERT_TRUE(child->waitForExit(kWaitLimit).value_or(std::nullopt).has_value());
  const auto gone = readProcessInstanceIdentity(first->processID);
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().errorNumber, ESRCH);
  EXPECT_FALSE(processInstanceIsRunning(*first));
}

TEST(ProcessInstanceIdentity, ThisProcessStartedBeforeItsChild) {
  auto child = ChildProcess::spawn(ExecutableFile("/bin/cat"), {}, {});
  ASSERT_TRUE(child.has_value()) << child.error().describe();
  const auto own = readProcessInstanceIdentity(::getpid());
  const auto started = readProcessInstanceIdentity(child->processID());
  ASSERT_TRUE(own && started);
  EXPECT_LE(std::pair(own->startSeconds, own->startMicroseconds),
            std::pair(started->startSeconds, started->startMicroseconds));
}

TEST(ProcessInstanceIdentity, IdsThatNameNoProcessFail) {
  for (const std::int32_t processID : {0, -1, 0x7ffffff0}) {
    const auto read = readProcessInstanceIdentity(processID);
    ASSERT_FALSE(read.has_value()) << processID;
    EXPECT_EQ(read.error().errorNumber, ESRCH) << processID;
    EXPECT_NE(read.error().describe().find(std::to_string(processID)), std::string::npos);
  }
}

}  // namespace
}  // namespace platform
