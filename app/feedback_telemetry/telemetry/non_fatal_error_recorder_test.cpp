#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "app/feedback_telemetry/telemetry/crash_report_context.hpp"
#include "foundation/concurrency/task_error.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/failure_text.hpp"
#include "platform/analytics/local_analytics_crash_client.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using testing::CrashUserIDSet;
using testing::CustomKeysSet;
using testing::ScopedRecordingClient;

using testing::kIdleDeadline;

ReportableError requestFailed(std::string reason) {
  const std::string plain = foundation::FailureText("requestFailed").text("reason", reason).plain();
  return reportableErrorFromTextForms(plain, foundation::qualifiedText("ExampleFailure", plain), 3);
}

TEST(NonFatalErrorDetail, ListsTheDebugDescriptionAndTheSystemErrorView) {
  ReportableError error = requestFailed("gone");
  EXPECT_EQ(nonFatalErrorDetail(error),
            "Wayfern.ExampleFailure.requestFailed(reason: \"gone\")\nDomain: Wayfern.ExampleFailure\nCode: 3\n"
            "Description: The operation couldn't be completed. (Wayfern.ExampleFailure error 3.)\nUser info: [:]");
  error.userInfo = {{"a", "1"}, {"b", "2"}};
  EXPECT_TRUE(nonFatalErrorDetail(error).ends_with("\nUser info: [\"a\": \"1\", \"b\": \"2\"]"));
}

TEST(RecordNonFatalError, SkipsExpectedOutcomes) {
  const ScopedRecordingClient client;
  recordNonFatalError(reportableError(foundation::TaskError{foundation::TaskErrorKind::cancelled, ""}), "turn_start");
  EXPECT_EQ(CorvaneTalvoErrorReportingQueue::shared().pending(), 0);
  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(kIdleDeadline));
  EXPECT_TRUE(client->calls().empty());
}

TEST(RecordNonFatalReport, ReplacesADetailAboveOneMebibyteByANoteOfItsSize) {
  const ScopedRecordingClient client;
  RedactedCrashReporter reporter(platform::sharedAnalyticsCrashClient());
  NonFatalErrorReport report;
  report.detailText = [] { return std::string(2 * 1024 * 1024, 'x'); };
  report.operationName = "relay_stream";
  report.category = [] { return std::string("relay"); };
  report.identifier = [] { return std::optional<std::string>(); };
  report.errorCode = 1;
  recordNonFatalReport(reporter, report);
  const auto models = client->callsOf<platform::NonFatalExceptionModel>();
  ASSERT_EQ(models.size(), 1u);
  EXPECT_TRUE(
      models[0].reason.starts_with("Diagnostic omitted: input exceeds 1 MiB (2097152 bytes).\n\nDiagnostic context:\n"))
      << models[0].reason;
  EXPECT_EQ(models[0].name, "ai.corvane.talvo.relay_stream.1");
}

TEST(CrashReportContext, NamesTheElevenFactsAndIsSetAtLaunch) {
  const auto context = crashReportContext();
  std::vector<std::string> keys;
  for (const auto& entry : context) keys.push_back(entry.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"app_build", "app_version", "architecture", "language", "macos_build",
                                            "macos_version", "physical_memory_bytes", "processor_count",
                                            "runtime_version", "service_environment", "timezone"}));
  EXPECT_EQ(context.at("runtime_version"), "0.156.0");
#ifdef NDEBUG
  EXPECT_EQ(context.at("service_environment"), "production");
#else
  EXPECT_EQ(context.at("service_environment"), "development") << "a development build's reports say so";
#endif
  EXPECT_NE(context.at("processor_count"), "0");

  const ScopedRecordingClient client;
  configureCrashReportContext();
  EXPECT_EQ(client->calls(), (std::vector<testing::ClientCall>{CrashUserIDSet{""}, CustomKeysSet{context}}));
}

// From the caller to the local store: a report whose error text holds a credential and an address.
TEST(RecordNonFatalError, ReachesTheLocalStoreMaskedWithItsStackAndContext) {
  const foundation::testing::TemporaryDirectory temporary;
  auto store = platform::LocalAnalyticsCrashClient::open(temporary.path());
  ASSERT_TRUE(store);
  (*store)->setCrashCollectionEnabled(true);
  const auto previous = platform::replaceSharedAnalyticsCrashClient(*store);
  configureCrashReportContext();

  recordNonFatalError(requestFailed("Authorization: Bearer abc.def.ghi from someone@example.com"),
                      "vodidud_relay_clear", {{"threadId", "thread-1"}});
  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(kIdleDeadline));
  platform::replaceSharedAnalyticsCrashClient(previous);

  const auto records =
      platform::readJsonLines(temporary.path() / platform::LocalAnalyticsCrashClient::kCrashReportsFileName);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  const Json& report = (*records)[0];
  EXPECT_EQ(*report.find("name"), Json("ai.corvane.talvo.vodidud_relay_clear.3"));
  const std::string reason = *report.find("reason")->ifString();
  EXPECT_TRUE(reason.starts_with("Wayfern.ExampleFailure.requestFailed(reason: \"Authorization: ")) << reason;
  EXPECT_EQ(reason.find("abc.def.ghi"), std::string::npos) << reason;
  EXPECT_EQ(reason.find("someone@example.com"), std::string::npos) << reason;
  EXPECT_NE(reason.find("\"context_threadId\" : \"thread-1\""), std::string::npos) << reason;
  EXPECT_NE(reason.find("\"failure_code\" : \"requestFailed\""), std::string::npos) << reason;
  const auto& frames = *report.find("frames")->ifArray();
  EXPECT_FALSE(frames.empty());
  EXPECT_LE(frames.size(), 40u);
  EXPECT_EQ(*report.find("user_id"), Json(""));
  EXPECT_EQ(*report.find("custom_keys")->find("runtime_version"), Json("0.156.0"));
}

}  // namespace
}  // namespace wayfern
