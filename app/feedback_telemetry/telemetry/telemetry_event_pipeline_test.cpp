#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/analytics/local_analytics_crash_client.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonObject;
using testing::LogAppended;
using testing::LoggedEvent;
using testing::ScopedRecordingClient;

using testing::kIdleDeadline;

TEST(LogTelemetryEvent, StampsEveryEventAndReplacesWhatTheCallerPutUnderTheSameNames) {
  const ScopedRecordingClient client;
  logTelemetryEvent("task_started", {{"schema_version", 99}, {"service_environment", "staging"}, {"surface", "home"}});
  EXPECT_EQ(
      client->callsOf<LoggedEvent>(),
      (std::vector<LoggedEvent>{
          {"task_started", {{"schema_version", 4}, {"service_environment", "production"}, {"surface", "home"}}}}));
}

TEST(LogTelemetryEvent, MasksSecretsAndLeavesOtherValuesUnchanged) {
  const ScopedRecordingClient client;
  logTelemetryEvent("agent_runtime_start_failed",
                    {{"failure_message", "Authorization: Bearer abc.def.ghi"}, {"model_id", "gpt-5"}, {"count", 2}});
  const auto events = client->callsOf<LoggedEvent>();
  ASSERT_EQ(events.size(), 1u);
  const std::string message = *events[0].parameters.at("failure_message").ifString();
  EXPECT_EQ(message.find("abc.def.ghi"), std::string::npos) << message;
  EXPECT_TRUE(message.starts_with("Authorization: ")) << message;
  EXPECT_EQ(events[0].parameters.at("model_id"), Json("gpt-5"));
  EXPECT_EQ(events[0].parameters.at("count"), Json(2));
}

TEST(LogTelemetryEvent, ValuesArriveExactlyAsGivenWhetherMaskingChangedTheTextOrNot) {
  const TelemetryParameters values{
      {"a_fraction", 0.1},
      {"b_huge", 1e300},
      {"c_negative_zero", -0.0},
      {"d_integral_number", 2.0},
      {"e_smallest", 5e-324},
      {"f_unsigned", std::numeric_limits<std::uint64_t>::max()},
      {"g_signed", std::numeric_limits<std::int64_t>::min()},
      {"h_flag", false},
      {"i_text", "\"quoted\" \\ back\nslash\t\x01 \xC3\xBCnic\xC3\xB6" "de \xF0\x9F\x92\xA1 / done"},
      {"j_empty", ""},
  };
  for (const bool withSecret : {false, true}) {
    SCOPED_TRACE(withSecret ? "masked" : "unmasked");
    const ScopedRecordingClient client;
    TelemetryParameters parameters = values;
    if (withSecret) parameters.emplace("failure_message", "Authorization: Bearer abc");
    logTelemetryEvent("exact", parameters);
    const auto events = client->callsOf<LoggedEvent>();
    ASSERT_EQ(events.size(), 1u);
    for (const auto& [name, value] : values) {
      EXPECT_EQ(events[0].parameters.at(name), value) << name;
      EXPECT_EQ(events[0].parameters.at(name).kind(), value.kind()) << name;
    }
    EXPECT_EQ(events[0].parameters.contains("failure_message"), withSecret);
  }
}

TEST(LogTelemetryEvent, DropsAnEventThatCannotBeWrittenAsJson) {
  const ScopedRecordingClient client;
  logTelemetryEvent("bad_number", {{"ratio", std::numeric_limits<double>::infinity()}});
  logTelemetryEvent("bad_text", {{"app_name", std::string("\xFF\xFE")}});
  EXPECT_TRUE(client->calls().empty());
}

TEST(LogTelemetryEvent, SendsAWideEventAsAHeadAndItsDetailEventInOrder) {
  const ScopedRecordingClient client;
  TelemetryParameters parameters;
  for (int index = 0; index < 28; ++index) parameters.emplace("field_" + std::to_string(100 + index), index);
  logTelemetryEvent("wide", parameters);  // 30 fields after stamping
  const auto events = client->callsOf<LoggedEvent>();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "wide");
  EXPECT_EQ(events[1].name, "telemetry_attributes");
  EXPECT_EQ(events[1].parameters.at("event_id"), events[0].parameters.at("event_id"));
  EXPECT_EQ(events[1].parameters.at("parent_event_name"), Json("wide"));
}

TEST(LogTelemetryEvent, WithoutAClientThereIsNothingToDo) {
  const auto previous = platform::replaceSharedAnalyticsCrashClient(nullptr);
  logTelemetryEvent("unsent", {{"failure_message", std::string(150, 'x')}});
  EXPECT_EQ(CorvaneTalvoErrorReportingQueue::shared().pending(), 0);
  platform::replaceSharedAnalyticsCrashClient(previous);
}

// The whole way to the local store and back: the events and the crash-log line with the full text.
TEST(LogTelemetryEvent, ReachesTheLocalStoreWithTheFullTextOfAShortenedValueInTheCrashLog) {
  const foundation::testing::TemporaryDirectory temporary;
  auto store = platform::LocalAnalyticsCrashClient::open(temporary.path());
  ASSERT_TRUE(store);
  (*store)->setAnalyticsCollectionEnabled(true);
  (*store)->setCrashCollectionEnabled(true);
  const auto previous = platform::replaceSharedAnalyticsCrashClient(*store);

  const std::string message = "token=s3cr3t " + std::string(150, 'm');
  logTelemetryEvent("agent_thread_start_failed", {{"failure_message", message}, {"thread_id", "thread-1"}});
  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(kIdleDeadline));
  platform::replaceSharedAnalyticsCrashClient(previous);

  const auto events = platform::readJsonLines(temporary.path() / platform::LocalAnalyticsCrashClient::kEventsFileName);
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 1u);
  const Json& parameters = *(*events)[0].find("parameters");
  const std::string sent = *parameters.find("failure_message")->ifString();
  EXPECT_TRUE(sent.ends_with(" [truncated]")) << sent;
  EXPECT_EQ(sent.find("s3cr3t"), std::string::npos) << sent;
  EXPECT_EQ(*parameters.find("truncated_fields"), Json(1));
  const std::string diagnosticID = *parameters.find("diagnostic_id")->ifString();

  const auto crash =
      platform::readJsonLines(temporary.path() / platform::LocalAnalyticsCrashClient::kCrashReportsFileName);
  ASSERT_TRUE(crash);
  ASSERT_EQ(crash->size(), 1u);
  const std::string line = *(*crash)[0].find("line")->ifString();
  EXPECT_TRUE(line.starts_with("diagnostic_id=" + diagnosticID +
                               " event=agent_thread_start_failed log_truncated=false payload="))
      << line;
  EXPECT_NE(line.find(std::string(150, 'm')), std::string::npos);
  EXPECT_NE(line.find("\"thread_id\":\"thread-1\""), std::string::npos);
  EXPECT_EQ(line.find("s3cr3t"), std::string::npos);
}

}  // namespace
}  // namespace wayfern
