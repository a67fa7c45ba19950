#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"

namespace wayfern {
namespace {

using testing::CrashUserIDSet;
using testing::Gate;
using testing::ScopedRecordingClient;

using testing::kIdleDeadline;

TEST(CorvaneTalvoErrorReportingQueue, KeepsAtMostEightReportsOutstandingAndAcceptsAgainOnceOneHasRun) {
  CorvaneTalvoErrorReportingQueue queue;
  std::atomic<int> ran{0};
  Gate first;
  Gate second;
  queue.submit([&](RedactedCrashReporter&) {
    first.pass();
    ++ran;
  });
  queue.submit([&](RedactedCrashReporter&) {
    second.pass();
    ++ran;
  });
  ASSERT_TRUE(first.reached());
  for (int index = 0; index < 7; ++index) queue.submit([&](RedactedCrashReporter&) { ++ran; });
  // Nine submitted while the first runs: eight accepted, the ninth dropped.
  EXPECT_EQ(queue.pending(), 8);

  first.open();
  ASSERT_TRUE(second.reached());  // the first has finished, and with it its slot
  EXPECT_EQ(queue.pending(), 7);
  queue.submit([&](RedactedCrashReporter&) { ++ran; });
  EXPECT_EQ(queue.pending(), 8);
  queue.submit([&](RedactedCrashReporter&) { ++ran; });  // full again: dropped
  EXPECT_EQ(queue.pending(), 8);

  second.open();
  ASSERT_TRUE(queue.waitUntilIdle(kIdleDeadline));
  EXPECT_EQ(ran, 9);
  EXPECT_EQ(queue.pending(), 0);
}

TEST(CorvaneTalvoErrorReportingQueue, RunsJobsOneAtATimeInTheOrderTheyWereAccepted) {
  const ScopedRecordingClient client;
  CorvaneTalvoErrorReportingQueue queue;
  std::vector<std::string> order;  // touched only by the queue's jobs, one at a time
  queue.submit([&](RedactedCrashReporter&) { order.push_back("report 1"); });
  queue.setUserID("user-1");
  queue.submit([&](RedactedCrashReporter&) {
    order.push_back("report 2 sees " + std::get<CrashUserIDSet>(client->calls().back()).identifier);
  });
  ASSERT_TRUE(queue.waitUntilIdle(kIdleDeadline));
  EXPECT_EQ(order, (std::vector<std::string>{"report 1", "report 2 sees user-1"}));
}

TEST(CorvaneTalvoErrorReportingQueue, QueuesAUserIdentifierOnlyWhenItChangesAndNeverDropsIt) {
  const ScopedRecordingClient client;
  CorvaneTalvoErrorReportingQueue queue;
  queue.setUserID("");  // the identifier a fresh queue has queued already
  queue.setUserID("user-1");
  queue.setUserID("user-1");
  queue.setUserID("user-2");
  queue.setUserID("user-1");

  Gate gate;
  queue.submit([&](RedactedCrashReporter&) { gate.pass(); });
  ASSERT_TRUE(gate.reached());
  for (int index = 0; index < 7; ++index) queue.submit([](RedactedCrashReporter&) {});
  ASSERT_EQ(queue.pending(), 8);
  queue.setUserID("");  // still queued with eight reports outstanding
  gate.open();
  ASSERT_TRUE(queue.waitUntilIdle(kIdleDeadline));

  EXPECT_EQ(client->callsOf<CrashUserIDSet>(), (std::vector<CrashUserIDSet>{{"user-1"}, {"user-2"}, {"user-1"}, {""}}));
}

TEST(CorvaneTalvoErrorReportingQueue, EveryTextAReportHandsTheClientIsRedacted) {
  const ScopedRecordingClient client;
  CorvaneTalvoErrorReportingQueue queue;
  queue.submit([](RedactedCrashReporter& reporter) {
    reporter.appendLog("request failed: Authorization: Bearer sk-secret-value");
    reporter.recordNonFatal({"ai.corvane.talvo.op.1", "{\"api_key\":\"sk-secret-value\"}", {1, 2}});
  });
  ASSERT_TRUE(queue.waitUntilIdle(kIdleDeadline));
  const auto logs = client->callsOf<testing::LogAppended>();
  const auto reports = client->callsOf<platform::NonFatalExceptionModel>();
  ASSERT_EQ(logs.size(), 1u);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(logs[0].line.find("sk-secret-value"), std::string::npos) << logs[0].line;
  EXPECT_NE(logs[0].line.find("request failed: Authorization: "), std::string::npos) << logs[0].line;
  EXPECT_EQ(reports[0].reason.find("sk-secret-value"), std::string::npos) << reports[0].reason;
  EXPECT_EQ(reports[0].name, "ai.corvane.talvo.op.1");
  EXPECT_EQ(reports[0].returnAddresses, (std::vector<std::uintptr_t>{1, 2}));
}

TEST(CorvaneTalvoErrorReportingQueue, AReportThatThrowsDoesNotStopTheOnesAfterIt) {
  CorvaneTalvoErrorReportingQueue queue;
  bool ranAfter = false;
  queue.submit([](RedactedCrashReporter&) { throw std::runtime_error("report failed"); });
  queue.submit([&](RedactedCrashReporter&) { ranAfter = true; });
  ASSERT_TRUE(queue.waitUntilIdle(kIdleDeadline));
  EXPECT_TRUE(ranAfter);
  EXPECT_EQ(queue.pending(), 0);
}

TEST(CorvaneTalvoErrorReportingQueue, RunsWhatIsQueuedBeforeItGoesAway) {
  bool ran = false;
  {
    // The gate outlives the queue: the worker may still be leaving pass() when the queue is destroyed.
    Gate gate;
    CorvaneTalvoErrorReportingQueue queue;
    queue.submit([&](RedactedCrashReporter&) { gate.pass(); });
    queue.submit([&](RedactedCrashReporter&) { ran = true; });
    ASSERT_TRUE(gate.reached());
    gate.open();
  }
  EXPECT_TRUE(ran);
}

TEST(CorvaneTalvoErrorReportingQueue, IsOneQueueForTheWholeProcess) {
  EXPECT_EQ(&CorvaneTalvoErrorReportingQueue::shared(), &CorvaneTalvoErrorReportingQueue::shared());
}

}  // namespace
}  // namespace wayfern
