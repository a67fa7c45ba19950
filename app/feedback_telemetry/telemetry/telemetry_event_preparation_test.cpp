#include "app/feedback_telemetry/telemetry/telemetry_event_preparation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using foundation::Json;

struct Truncation {
  std::string diagnosticID;
  TelemetryFullValues fullValues;
};

struct Prepared {
  std::vector<TelemetryEventPart> parts;
  std::vector<Truncation> truncations;
};

Prepared prepare(std::string_view name, TelemetryParameters parameters) {
  Prepared prepared;
  prepared.parts = prepareTelemetryEventParts(name, std::move(parameters),
                                              [&](const std::string& id, const TelemetryFullValues& values) {
                                                prepared.truncations.push_back({id, values});
                                              });
  return prepared;
}

// Fields "field_00", "field_01", ...: not in the priority list, so they follow it in name order.
TelemetryParameters numberedFields(int count) {
  TelemetryParameters parameters;
  for (int index = 0; index < count; ++index) {
    parameters.emplace((index < 10 ? "field_0" : "field_") + std::to_string(index), index);
  }
  return parameters;
}

TEST(PrepareTelemetryEventParts, TurnsTextOfNumericFieldsIntoNumbersAndLeavesOtherValuesAlone) {
  const auto prepared = prepare("e", {{"duration_ms", "1500"},
                                      {"exit_code", "-5"},
                                      {"queue_size", "-2"},  // no sign check here
                                      {"retry_count", "many"},
                                      {"position", "inf"},
                                      {"surface", "42"},
                                      {"is_changed", 1},
                                      {"flag", true}});
  ASSERT_EQ(prepared.parts.size(), 1u);
  EXPECT_EQ(prepared.parts[0], (TelemetryEventPart{"e",
                                                   {{"duration_ms", 1500.0},
                                                    {"exit_code", -5.0},
                                                    {"queue_size", -2.0},
                                                    {"retry_count", "many"},
                                                    {"position", "inf"},
                                                    {"surface", "42"},
                                                    {"is_changed", 1},
                                                    {"flag", true}}}));
  EXPECT_TRUE(prepared.truncations.empty());
}

TEST(PrepareTelemetryEventParts, ShortensLongTextsAndHandsTheirFullTextOnUnderOneDiagnosticIdentifier) {
  const std::string message(150, 'm');
  const auto prepared =
      prepare("agent_runtime_start_failed",
              {{"failure_message", message}, {"thread_id", "thread-1"}, {"item_id", "item-1"}, {"turn_id", 7}});
  ASSERT_EQ(prepared.parts.size(), 1u);
  const auto& parameters = prepared.parts[0].parameters;
  EXPECT_EQ(parameters.at("failure_message"), Json(std::string(88, 'm') + " [truncated]"));
  EXPECT_EQ(parameters.at("truncated_fields"), Json(1));
  ASSERT_EQ(prepared.truncations.size(), 1u);
  const std::string& id = prepared.truncations[0].diagnosticID;
  EXPECT_EQ(parameters.at("diagnostic_id"), Json(id));
  ASSERT_TRUE(foundation::Uuid::parse(id));
  EXPECT_EQ(foundation::Uuid::parse(id)->text(), id);  // the upper-case form
  // The correlation fields that hold text come along; the turn here is a number and stays out.
  EXPECT_EQ(prepared.truncations[0].fullValues,
            (TelemetryFullValues{{"failure_message", message}, {"thread_id", "thread-1"}, {"item_id", "item-1"}}));
  EXPECT_EQ(parameters.size(), 6u);
}

TEST(PrepareTelemetryEventParts, MeasuresInUTF16UnitsAndNeverCutsAScalar) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  struct Case {
    std::string value;
    std::string sent;
  };
  const Case cases[] = {
      {std::string(100, 'a'), std::string(100, 'a')},
      {std::string(98, 'a') + emoji, std::string(98, 'a') + emoji},
      {std::string(99, 'a') + emoji, std::string(88, 'a') + " [truncated]"},
      {std::string(87, 'a') + emoji + std::string(20, 'b'), std::string(87, 'a') + " [truncated]"},
      {std::string(86, 'a') + emoji + std::string(20, 'b'), std::string(86, 'a') + emoji + " [truncated]"},
  };
  for (const auto& c : cases) {
    const auto prepared = prepare("e", {{"app_name", c.value}});
    EXPECT_EQ(prepared.parts[0].parameters.at("app_name"), Json(c.sent)) << c.value.size();
    EXPECT_EQ(prepared.truncations.size(), c.value == c.sent ? 0u : 1u);
  }
}

TEST(PrepareTelemetryEventParts, SendsTwentyFiveParametersAsOneEvent) {
  const auto prepared = prepare("wide", numberedFields(25));
  ASSERT_EQ(prepared.parts.size(), 1u);
  EXPECT_EQ(prepared.parts[0].parameters, numberedFields(25));
}

TEST(PrepareTelemetryEventParts, SplitsTheTwentySixthParameterIntoADetailEventWithTheSameEventIdentifier) {
  TelemetryParameters parameters = numberedFields(24);
  parameters.emplace("schema_version", 4);
  parameters.emplace("service_environment", "production");
  const auto prepared = prepare("wide", parameters);
  ASSERT_EQ(prepared.parts.size(), 2u);
  const auto& head = prepared.parts[0];
  const auto& detail = prepared.parts[1];
  EXPECT_EQ(head.name, "wide");
  EXPECT_EQ(head.parameters.size(), 25u);
  EXPECT_EQ(head.parameters.at("detail_parts"), Json(1));
  ASSERT_TRUE(head.parameters.at("event_id").ifString());
  // Priority keys lead: event_id, detail_parts, schema_version, service_environment, then the fields
  // in name order; field_00 to field_20 fit, field_21 to field_23 go to the detail event.
  EXPECT_TRUE(head.parameters.contains("field_20"));
  EXPECT_FALSE(head.parameters.contains("field_21"));
  EXPECT_EQ(detail, (TelemetryEventPart{"telemetry_attributes",
                                        {{"event_id", head.parameters.at("event_id")},
                                         {"schema_version", 4},
                                         {"service_environment", "production"},
                                         {"parent_event_name", "wide"},
                                         {"field_21", 21},
                                         {"field_22", 22},
                                         {"field_23", 23}}}));
  EXPECT_TRUE(prepared.truncations.empty());
}

TEST(PrepareTelemetryEventParts, FillsDetailEventsWithTheCarriedFieldsAndEighteenMoreEach) {
  TelemetryParameters parameters = numberedFields(60);
  parameters.emplace("schema_version", 4);
  parameters.emplace("service_environment", "production");
  parameters.emplace("thread_id", "thread-1");
  parameters.emplace("turn_id", "turn-1");
  parameters.emplace("failure_message", std::string(200, 'x'));  // brings diagnostic_id and truncated_fields
  const auto prepared = prepare("wide", parameters);

  // 65 parameters + diagnostic_id, truncated_fields, event_id, detail_parts = 69: a head of 25, then
  // 44 further keys at 18 a detail event.
  ASSERT_EQ(prepared.parts.size(), 4u);
  EXPECT_EQ(prepared.parts[0].parameters.at("detail_parts"), Json(3));
  const Json eventID = prepared.parts[0].parameters.at("event_id");
  EXPECT_EQ(eventID, prepared.parts[0].parameters.at("diagnostic_id"));
  std::size_t sent = prepared.parts[0].parameters.size();
  for (std::size_t index = 1; index < prepared.parts.size(); ++index) {
    const auto& detail = prepared.parts[index].parameters;
    EXPECT_EQ(prepared.parts[index].name, "telemetry_attributes");
    EXPECT_LE(detail.size(), 25u);
    for (const char* carried :
         {"event_id", "diagnostic_id", "thread_id", "turn_id", "schema_version", "service_environment"}) {
      EXPECT_EQ(detail.at(carried), prepared.parts[0].parameters.at(carried)) << carried;
    }
    EXPECT_EQ(detail.at("parent_event_name"), Json("wide"));
    sent += detail.size() - 7;
  }
  EXPECT_EQ(prepared.parts[1].parameters.size(), 25u);
  EXPECT_EQ(prepared.parts[3].parameters.size(), 7u + 8u);
  EXPECT_EQ(sent, 69u);
}

TEST(TruncatedTelemetryFieldsLine, WritesTheFullValuesWithinTheirBudget) {
  EXPECT_EQ(truncatedTelemetryFieldsLine({{"failure_message", "full \"text\""}, {"thread_id", "t"}}, "ID", "e"),
            "diagnostic_id=ID event=e log_truncated=false payload={\"failure_message\":\"full "
            "\\\"text\\\"\",\"thread_id\":\"t\"}");

  // 5,000 bytes of the first value, then 3,192 of the second (cut between two-byte scalars), then nothing.
  std::string twoByte;
  for (int index = 0; index < 3000; ++index) twoByte += "\xC3\xBC";
  const auto line =
      truncatedTelemetryFieldsLine({{"a", std::string(5000, 'a')}, {"b", twoByte}, {"c", "lost"}}, "ID", "e");
  ASSERT_TRUE(line);
  std::string expectedB;
  for (int index = 0; index < 1596; ++index) expectedB += "\xC3\xBC";
  EXPECT_EQ(*line, "diagnostic_id=ID event=e log_truncated=true payload={\"a\":\"" + std::string(5000, 'a') +
                       "\",\"b\":\"" + expectedB + "\"}");
}

}  // namespace
}  // namespace wayfern
