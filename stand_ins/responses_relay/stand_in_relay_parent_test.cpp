// The stand-in relay ends with its parent as the relay does, also under a subreaper.
#include <gtest/gtest.h>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"
#include "platform/sanitizer_environment.hpp"
#include "stand_ins/session_keeper/kept_program.hpp"

namespace stand_ins {
namespace {

TEST(StandInResponsesRelay, EndsWhenItsParentGoesUnderASubreaper) {
  for (const auto parentEnd : {ParentEnd::beforeTheProgramRuns, ParentEnd::whenKilled}) {
    SCOPED_TRACE(describe(parentEnd));
    auto keeper = platform::ChildProcess::spawn(
        sessionKeeperPath(), underSessionKeeper(parentEnd, foundation::testing::buildPath("STAND_IN_RESPONSES_RELAY_PATH"), {}),
        platform::withSanitizerEnvironment({"PATH=/usr/bin:/bin"}));
    ASSERT_TRUE(keeper.has_value());
    foundation::testing::PipeReader output(keeper->standardOutput());
    const auto kept = keptProcesses(output.readLine());
    ASSERT_TRUE(kept.has_value());
    // It takes its parent before it announces readiness.
    ASSERT_TRUE(output.readLine().has_value());
    if (parentEnd == ParentEnd::whenKilled) {
      ASSERT_TRUE(killKeptParent(*kept));
    }
    const auto end = keeper->waitForExit(foundation::testing::kWaitLimit);
    ASSERT_TRUE(end && *end);
    EXPECT_EQ(**end, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
  }
}

}  // namespace
}  // namespace stand_ins
