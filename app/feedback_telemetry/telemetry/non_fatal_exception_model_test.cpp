#include "app/feedback_telemetry/telemetry/non_fatal_exception_model.hpp"

#include <gtest/gtest.h>

#include <string>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using foundation::Json;

const CrashReportContext kContext{{"app_version", "1.2.3"}, {"service_environment", "production"}};

NonFatalExceptionInput input(std::string detail) {
  using namespace std::chrono;
  NonFatalExceptionInput input;
  input.operationName = "vodidud_route_sync";
  input.categoryText = "network";
  input.identifier = "transport";
  input.errorCode = 7;
  input.detailText = std::move(detail);
  input.uptimeSeconds = 1234.9;
  input.returnAddresses = {0x1000, 0x2000, 0x3000};
  input.capturedAt = sys_days{2025y / January / 2} + 3h + 4min + 5s + 600ms;
  return input;
}

// The context JSON at the end of a short reason.
foundation::JsonObject contextOf(const std::string& reason) {
  const std::string marker = "\n\nDiagnostic context:\n";
  const auto at = reason.find(marker);
  EXPECT_NE(at, std::string::npos) << reason;
  auto json = foundation::readJson(reason.substr(at + marker.size()));
  EXPECT_TRUE(json && json->ifObject()) << reason;
  return json && json->ifObject() ? *json->ifObject() : foundation::JsonObject{};
}

std::string utf8Repeat(std::string_view piece, int times) {
  std::string text;
  for (int index = 0; index < times; ++index) text += piece;
  return text;
}

TEST(TruncateReportText, KeepsWholeCharactersWithinTheLimitLessThirtyBytes) {
  EXPECT_EQ(truncateReportText(std::string(512, 'a'), 512), std::string(512, 'a'));
  EXPECT_EQ(truncateReportText(std::string(5000, 'a'), 512), std::string(482, 'a') + " [truncated]");
  // "e" and a combining accent are one character of three bytes: it is kept whole or not at all.
  EXPECT_EQ(truncateReportText(std::string(80, 'x') + utf8Repeat("e\xCC\x81", 40), 160),
            std::string(80, 'x') + utf8Repeat("e\xCC\x81", 16) + " [truncated]");
}

TEST(NonFatalExceptionRecord, AShortDetailMakesTheReasonWithTheFullContextAndNoLogLines) {
  NonFatalExceptionInput report = input("Wayfern.VodiDUDConnectionFailure.relay(\"gone\")");
  for (int index = 0; index < 15; ++index)
    report.attributes["attr_" + std::to_string(10 + index)] = "v" + std::to_string(index);
  report.attributes[std::string(70, 'k')] = "long key";  // sorts after "attr_": the twelve lowest go first
  const auto record = nonFatalExceptionRecord(report, kContext);

  EXPECT_TRUE(record.logLines.empty());
  EXPECT_EQ(record.model.name, "ai.corvane.talvo.vodidud_route_sync.7");
  EXPECT_EQ(record.model.returnAddresses, report.returnAddresses);
  EXPECT_TRUE(record.model.reason.starts_with(
      "Wayfern.VodiDUDConnectionFailure.relay(\"gone\")\n\nDiagnostic context:\n{\n  \"app_version\" : \"1.2.3\",\n"))
      << record.model.reason;
  const auto context = contextOf(record.model.reason);
  EXPECT_EQ(context.at("stack_origin"), Json("reporting_boundary"));
  EXPECT_EQ(context.at("stack_frame_count"), Json("3"));
  EXPECT_EQ(context.at("failure_category"), Json("network"));
  EXPECT_EQ(context.at("failure_code"), Json("transport"));
  EXPECT_EQ(context.at("error_category"), Json("vodidud_route_sync"));
  EXPECT_EQ(context.at("error_number"), Json("7"));
  EXPECT_EQ(context.at("captured_at"), Json("2025-01-02T03:04:05Z"));
  EXPECT_EQ(context.at("uptime_seconds"), Json("1234"));
  EXPECT_EQ(context.at("error_detail_bytes"), Json(std::to_string(report.detailText.size())));
  EXPECT_EQ(context.at("service_environment"), Json("production"));
  EXPECT_EQ(context.at("context_attr_10"), Json("v0"));
  EXPECT_EQ(context.at("context_attr_21"), Json("v11"));
  EXPECT_FALSE(context.contains("context_attr_22"));
  EXPECT_EQ(context.size(), kContext.size() + 9 + 12);
}

TEST(NonFatalExceptionRecord, WithoutAnIdentifierTheCategoryTextStandsInForCodeAndDetail) {
  NonFatalExceptionInput report = input("");
  report.identifier.reset();
  report.categoryText = "diagnostic_record_invalid";
  const auto record = nonFatalExceptionRecord(report, kContext);
  EXPECT_TRUE(record.model.reason.starts_with("diagnostic_record_invalid\n\nDiagnostic context:\n"));
  const auto context = contextOf(record.model.reason);
  EXPECT_EQ(context.at("failure_code"), Json("diagnostic_record_invalid"));
  EXPECT_EQ(context.at("failure_category"), Json("protocol"));
}

TEST(NonFatalExceptionRecord, TheExceptionNameKeepsOnlyAsciiLettersDigitsAndUnderscoresOfTheOperation) {
  struct Case {
    std::string operation;
    std::string name;
  };
  const Case cases[] = {
      {"vodidud_route_sync", "ai.corvane.talvo.vodidud_route_sync.7"},
      {"relay clear-now (caf\xC3\xA9)", "ai.corvane.talvo.relayclearnowcaf.7"},
      {std::string(100, 'o'), "ai.corvane.talvo." + std::string(80, 'o') + ".7"},
      {"", "ai.corvane.talvo..7"},
  };
  for (const auto& c : cases) {
    NonFatalExceptionInput report = input("short");
    report.operationName = c.operation;
    EXPECT_EQ(nonFatalExceptionRecord(report, kContext).model.name, c.name) << c.operation;
  }
}

TEST(NonFatalExceptionRecord, MasksSecretsEverywhereAndPersonalDataInTheDetail) {
  NonFatalExceptionInput report =
      input("request failed: Authorization: Bearer abc.def and mail me at someone@example.com");
  report.identifier = "token=abcdef";
  report.attributes = {{"api_key", "sk-live-1234"}, {"threadId", "thread-1"}};
  const auto record = nonFatalExceptionRecord(report, kContext);
  for (const char* secret : {"abc.def", "someone@example.com", "sk-live-1234", "token=abcdef"}) {
    EXPECT_EQ(record.model.reason.find(secret), std::string::npos) << secret << " in " << record.model.reason;
  }
  EXPECT_EQ(contextOf(record.model.reason).at("context_threadId"), Json("thread-1"));
}

TEST(NonFatalExceptionRecord, ALongDetailGoesToNumberedLogLinesAndTheReasonPointsToThem) {
  const std::string detail = utf8Repeat("d\xC3\xA9tail ", 625);  // 5,000 bytes
  const auto record = nonFatalExceptionRecord(input(detail), kContext);

  ASSERT_GE(record.logLines.size(), 6u);
  const std::string prefix = "diagnostic_id=";
  const std::string id = record.logLines[0].substr(prefix.size(), 36);
  std::string joined;
  for (std::size_t index = 0; index < record.logLines.size(); ++index) {
    const std::string head =
        prefix + id + " part=" + std::to_string(index + 1) + "/" + std::to_string(record.logLines.size()) + " payload=";
    ASSERT_TRUE(record.logLines[index].starts_with(head)) << record.logLines[index];
    const auto chunk = foundation::readJson(record.logLines[index].substr(head.size()));
    ASSERT_TRUE(chunk && chunk->ifString());
    EXPECT_LE(chunk->ifString()->size(), 900u);
    joined += *chunk->ifString();
  }
  EXPECT_TRUE(joined.starts_with("Diagnostic context:\n{\n"));
  EXPECT_TRUE(joined.ends_with("\n\nDetailed error:\n" + detail));

  const std::string& reason = record.model.reason;
  EXPECT_TRUE(reason.starts_with(std::string(truncateReportText(detail, 512)) + "\nDiagnostic association: {"));
  EXPECT_EQ(truncateReportText(detail, 512).size(), 481u + 12u);  // 482 bytes would split an "é"
  EXPECT_NE(reason.find("\nDetailed diagnostic in Logs: diagnostic_id=" + id +
                        "\nlog_parts=" + std::to_string(record.logLines.size()) +
                        "; original_detail_bytes=5000; log_truncated=false\nstack_origin=reporting_boundary; "
                        "stack_frame_count=3"),
            std::string::npos)
      << reason;
}

TEST(NonFatalExceptionRecord, KeepsLogLinesWithinTheirBudgetAndSaysWhenTheLogIsCut) {
  const auto record = nonFatalExceptionRecord(input(std::string(200'000, 'x')), kContext);
  std::size_t spent = 0;
  for (const auto& line : record.logLines) spent += line.substr(line.find(" payload=") + 9).size() + 100;
  EXPECT_LE(spent, 49'152u);
  EXPECT_GT(spent + 1002, 49'152u);  // one more chunk would not have fitted
  EXPECT_NE(record.model.reason.find("; log_truncated=true\n"), std::string::npos);
}

TEST(NonFatalAssociationSummary, KeepsTheCorrelationEntriesInOrderWithinTheirLimits) {
  EXPECT_EQ(nonFatalAssociationSummary({{"captured_at", "2025-01-02T03:04:05Z"},
                                        {"context_threadId", "thread-1"},
                                        {"context_turnId", ""},
                                        {"language", "en"}}),
            "{\"association_truncated\":\"false\",\"captured_at\":\"2025-01-02T03:04:05Z\",\"context_threadId\":"
            "\"thread-1\"}");

  const std::string longValue(200, 'r');
  const auto cut = nonFatalAssociationSummary({{"context_requestId", longValue}});
  EXPECT_EQ(cut,
            "{\"association_truncated\":\"true\",\"context_requestId\":\"" + std::string(130, 'r') + " [truncated]\"}");

  // Values of 150 bytes: not all seven fit the 900 bytes; those that do not are left out and the
  // summary says so.
  CrashReportContext full;
  for (const char* key : {"captured_at", "context_occurredAt", "context_threadId", "context_turnId",
                          "context_activeTurnId", "failure_code", "error_category"}) {
    full[key] = std::string(150, 'v');
  }
  const auto summary = foundation::readJson(nonFatalAssociationSummary(full));
  ASSERT_TRUE(summary && summary->ifObject());
  EXPECT_EQ(*summary->find("association_truncated"), Json("true"));
  EXPECT_NE(summary->find("captured_at"), nullptr);
  EXPECT_EQ(summary->find("error_category"), nullptr);
  EXPECT_LE(nonFatalAssociationSummary(full).size(), 900u);
}

}  // namespace
}  // namespace wayfern
