#include "libs/javascript_engine/script_timer_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/concurrency/virtual_clock.hpp"
#include "libs/javascript_engine/javascript_context.hpp"

namespace javascript_engine {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

class ScriptTimerTableTest : public ::testing::Test {
 protected:
  std::unique_ptr<JavaScriptContext> context = JavaScriptContext::create();
  foundation::VirtualClock clock;
  ScriptTimerTable timers{clock};
  JavaScriptValue callback = *context->evaluate("(function () {})", "test");
};

TEST_F(ScriptTimerTableTest, RefusesBadTimersWithoutUsingAnId) {
  const struct {
    const char* name;
    bool functionCallback;
    double delay;
  } refused[] = {
      {"delay above 60,000", true, 60'000.5},
      {"negative delay", true, -1},
      {"infinite delay", true, std::numeric_limits<double>::infinity()},
      {"not a number", true, std::nan("")},
      {"callback not an object", false, 10},
  };
  for (const auto& timer : refused) {
    SCOPED_TRACE(timer.name);
    EXPECT_EQ(timers.schedule(timer.functionCallback ? callback : context->number(3), timer.delay), 0);
  }
  EXPECT_EQ(timers.schedule(callback, -0.0), 1);
  EXPECT_EQ(timers.schedule(callback, 60'000), 2);
}

TEST_F(ScriptTimerTableTest, HoldsAtMost64AndNeverReusesIds) {
  for (int index = 1; index <= 64; ++index) ASSERT_EQ(timers.schedule(callback, 100), index);
  EXPECT_EQ(timers.schedule(callback, 100), 0);
  timers.clear();
  EXPECT_EQ(timers.size(), 0u);
  EXPECT_EQ(timers.schedule(callback, 100), 65);
}

TEST_F(ScriptTimerTableTest, DueTimersComeByDeadlineThenId) {
  const auto late = timers.schedule(callback, 20);
  const auto firstOfTwo = timers.schedule(callback, 10);
  const auto secondOfTwo = timers.schedule(callback, 10);
  const auto notYet = timers.schedule(callback, 30);
  EXPECT_TRUE(timers.dueIdentifiers().empty());
  clock.advance(milliseconds(25));
  EXPECT_EQ(timers.dueIdentifiers(), (std::vector<std::int64_t>{firstOfTwo, secondOfTwo, late}));
  // One callback of the pass cancels another: the other is no longer there to take.
  ASSERT_TRUE(timers.take(firstOfTwo));
  timers.cancel(secondOfTwo);
  EXPECT_FALSE(timers.take(secondOfTwo));
  EXPECT_TRUE(timers.take(late));
  timers.cancel(12345);  // unknown: ignored
  EXPECT_EQ(timers.size(), 1u);
  clock.advance(milliseconds(5));
  EXPECT_EQ(timers.dueIdentifiers(), (std::vector<std::int64_t>{notYet}));
}

TEST_F(ScriptTimerTableTest, WaitsUntilTheNextDeadlineRoundedUpToWholeMilliseconds) {
  EXPECT_EQ(timers.wait(), std::nullopt);
  timers.schedule(callback, 0.000001);  // 1 ns ahead
  EXPECT_EQ(timers.wait(), milliseconds(1));
  clock.advance(nanoseconds(1));
  EXPECT_EQ(timers.wait(), milliseconds(0));
  timers.clear();
  timers.schedule(callback, 60'000);
  timers.schedule(callback, 2.5);
  EXPECT_EQ(timers.wait(), milliseconds(3));
}

TEST_F(ScriptTimerTableTest, ADelayOfZeroIsDueAtOnceButOnlyWhenAsked) {
  const auto identifier = timers.schedule(callback, 0);
  EXPECT_EQ(timers.dueIdentifiers(), (std::vector<std::int64_t>{identifier}));
}

}  // namespace
}  // namespace javascript_engine
