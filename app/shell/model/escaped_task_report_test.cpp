#include "app/shell/model/escaped_task_report.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include <boost/asio/io_context.hpp>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "foundation/concurrency/escaped_exception_reporter.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

boost::asio::awaitable<void> failingTask() {
  throw std::runtime_error("the socket closed");
  co_return;
}

TEST(EscapedTaskReport, AFailedSpawnedTaskBecomesOneNonFatalReportNamingTheTask) {
  (void)CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline);
  const testing::ScopedRecordingClient client;
  installEscapedTaskReporting();
  boost::asio::io_context io;
  foundation::spawnTask(io, failingTask(), "page message delivery");
  io.run();
  foundation::setEscapedExceptionReporter({});
  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));

  const auto reports = client->callsOf<platform::NonFatalExceptionModel>();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].name.starts_with("ai.corvane.talvo.escaped_task_exception.")) << reports[0].name;
  EXPECT_NE(reports[0].reason.find("the socket closed"), std::string::npos) << reports[0].reason;
}

}  // namespace
}  // namespace wayfern
