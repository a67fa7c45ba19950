#include "browser_provider/targeting/turn_source/chrome_process_start.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

namespace browser_provider::turn_source_testing {
namespace {

TEST(ChromeProcessStartEpoch, ReadsTheSameStartForOneProcessEachTime) {
  const auto first = readChromeProcessStartEpoch(::getpid());
  ASSERT_TRUE(first);
  EXPECT_LT(first->microseconds, 1'000'000u);
  EXPECT_EQ(readChromeProcessStartEpoch(::getpid()), first);
}

TEST(ChromeProcessStartEpoch, ReportsAProcessWithoutStartAsUnavailable) {
  for (const std::int32_t processID : {0, -5, 2'147'483'647}) {
    const auto read = readChromeProcessStartEpoch(processID);
    ASSERT_FALSE(read) << processID;
    EXPECT_EQ(read.error().code(), "browserProgram.sourceChromeProcessEpochUnavailable");
    const auto evidence = read.error().evidenceJSON();
    EXPECT_EQ(*evidence.find("details")->find("processId")->ifInteger(), processID);
    EXPECT_EQ(*evidence.find("details")->find("systemCode")->ifInteger(), ESRCH);
    EXPECT_EQ(*evidence.find("decisionRequired")->ifBool(), true);
  }
}

}  // namespace
}  // namespace browser_provider::turn_source_testing
