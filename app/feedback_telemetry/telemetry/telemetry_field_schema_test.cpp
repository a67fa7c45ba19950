#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/testing/captured_system_log.hpp"

namespace wayfern {
namespace {

using platform::testing::CapturedSystemLog;

TEST(TelemetryFieldSchema, DeclaresNineNumericTwentyThreeFreeTextAndFiftyFourEnumeratedFields) {
  EXPECT_EQ(telemetryNumericFields().size(), 9u);
  EXPECT_EQ(telemetryFreeTextFields().size(), 23u);
  EXPECT_EQ(telemetryEnumeratedFields().size(), 54u);
  EXPECT_EQ(telemetryEnumeratedFields().at("failure_category").size(), 16u);
  EXPECT_EQ(telemetryEnumeratedFields().at("reason").size(), 26u);
  EXPECT_EQ(telemetryEnumeratedFields().at("auth_mode"), (std::vector<std::string>{"none", "oauth", "oAuth"}));
}

TEST(ValidateTelemetryParameters, KeepsDeclaredFieldsWithAcceptableValuesAndLogsTheRest) {
  struct Case {
    std::string name;
    std::string value;
    bool kept;
    std::string logLine;  // empty: nothing logged
  };
  const std::string undeclared = "Corvane Talvo telemetry: undeclared field ";
  const std::string invalid = "Corvane Talvo telemetry: invalid numeric field ";
  const Case cases[] = {
      {"target_app_pid", "42", false, undeclared + "target_app_pid"},
      {"forged\nCorvane Talvo telemetry: ok", "x", false, undeclared + "forged\\nCorvane Talvo telemetry: ok"},
      {"duration_ms", "-5", false, invalid + "duration_ms"},
      {"exit_code", "-5", true, ""},
      {"duration_ms", "-0", true, ""},
      {"duration_ms", "1.5e3", true, ""},
      {"duration_ms", "0x1A", true, ""},
      {"duration_ms", "inf", false, invalid + "duration_ms"},
      {"duration_ms", "nan", false, invalid + "duration_ms"},
      {"duration_ms", "1e999", false, invalid + "duration_ms"},
      {"duration_ms", " 5", false, invalid + "duration_ms"},
      {"duration_ms", "5s", false, invalid + "duration_ms"},
      {"duration_ms", "", false, invalid + "duration_ms"},
      {"duration_ms", std::string("5\0", 2), false, invalid + "duration_ms"},
      {"model_id", "", false, ""},
      {"model_id", "gpt", true, ""},
      {"surface", "home", false, undeclared + "surface"},
      {"failure_category", "not-a-category", true, ""},  // values of enumerated fields are not checked
  };
  for (const auto& c : cases) {
    CapturedSystemLog log;
    const auto accepted = validateTelemetryParameters({{c.name, c.value}}, log);
    EXPECT_EQ(accepted.contains(c.name), c.kept) << c.name << "=" << c.value;
    if (c.kept) {
      EXPECT_EQ(accepted.at(c.name), c.value);
    }
    EXPECT_EQ(log.lines(), c.logLine.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logLine})
        << c.name << "=" << c.value;
  }
}

TEST(ParseTelemetryNumber, ReadsLikeStrtodInThePosixLocaleAndWantsTheWholeText) {
  EXPECT_EQ(parseTelemetryNumber("+12.5"), 12.5);
  EXPECT_EQ(parseTelemetryNumber("0x10"), 16.0);
  EXPECT_EQ(parseTelemetryNumber("1,5"), std::nullopt);
  EXPECT_EQ(parseTelemetryNumber("12 "), std::nullopt);
  EXPECT_EQ(parseTelemetryNumber("\t1"), std::nullopt);
  EXPECT_TRUE(std::isinf(*parseTelemetryNumber("-Infinity")));
}

}  // namespace
}  // namespace wayfern
