#include "app/computer_use/request_model/computer_accessibility_attribute_value.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using Value = ComputerAccessibilityAttributeValue;

std::optional<Value> decodedValue(const std::string& text) {
  const auto value = json(text);
  return Value::fromJSON(&value);
}

TEST(ComputerAccessibilityAttributeValue, DecodesTheTenForms) {
  using Type = ComputerAccessibilityValueType;
  const std::pair<std::string, std::optional<Type>> cases[] = {
      {"true", Type::boolean},
      {"12", Type::number},
      {"1.5", Type::number},
      {R"("x")", Type::string},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
      {"{}", std::nullopt},
      {R"({"x":1,"y":2.5})", Type::point},
      {R"({"x":1,"y":"2"})", std::nullopt},
      {R"({"x":true,"y":2})", std::nullopt},
      {R"({"x":1,"y":2,"z":3})", std::nullopt},
      {R"({"width":0,"height":3})", Type::size},
      {R"({"width":3,"height":-1})", std::nullopt},
      {R"({"location":2,"length":3})", Type::range},
      {R"({"location":2,"length":3.0})", std::nullopt},
      {R"({"location":-1,"length":3})", std::nullopt},
      {R"({"location":9223372036854775807,"length":1})", std::nullopt},
      {R"({"location":9223372036854775806,"length":1})", Type::range},
      {R"({"ranges":[]})", Type::ranges},
      {R"({"ranges":[{"location":0,"length":1},{"location":4,"length":2}]})", Type::ranges},
      {R"({"ranges":[{"x":0,"y":1}]})", std::nullopt},
      {R"({"ranges":{}})", std::nullopt},
      {R"({"x":0,"y":0,"width":10,"height":5})", Type::rect},
      {R"({"x":0,"y":0,"width":-10,"height":5})", std::nullopt},
      {R"({"date":"2024-05-01T10:00:00Z"})", Type::date},
      {R"({"date":5})", std::nullopt},
  };
  for (const auto& [text, type] : cases) {
    const auto value = decodedValue(text);
    EXPECT_EQ(value ? std::optional(value->valueType()) : std::nullopt, type) << text;
  }
  EXPECT_FALSE(Value::fromJSON(nullptr).has_value());
  EXPECT_EQ(decodedValue("12"), Value(std::int64_t{12}));
  EXPECT_EQ(decodedValue(R"({"x":1,"y":2.5})"), Value(Value::Point{1, 2.5}));
  EXPECT_EQ(decodedValue(R"({"ranges":[{"location":4,"length":2}]})"),
            Value(Value::Ranges{{Value(Value::Range{4, 2})}}));
}

TEST(ComputerAccessibilityAttributeValue, DatesMustExistAsWritten) {
  using std::chrono::sys_days;
  using Milliseconds = std::chrono::milliseconds;
  const auto may1 = sys_days(std::chrono::year(2024) / 5 / 1);
  const std::pair<std::string, std::optional<std::chrono::sys_time<Milliseconds>>> cases[] = {
      {"2024-05-01T10:00:00.123+02:00", may1 + std::chrono::hours(8) + Milliseconds(123)},
      {"2024-05-01T10:00:00Z", may1 + std::chrono::hours(10)},
      {"2024-05-01T10:00:00.5Z", may1 + std::chrono::hours(10) + Milliseconds(500)},
      {"2024-05-01T10:00:00-01:30", may1 + std::chrono::hours(11) + std::chrono::minutes(30)},
      {"2024-02-29T00:00:00Z", sys_days(std::chrono::year(2024) / 2 / 29)},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-02-30T10:00:00Z", std::nullopt},
      {"2024-05-01T24:00:00Z", std::nullopt},
      {"2024-05-01T10:60:00Z", std::nullopt},
      {"2024-05-01T10:00:60Z", std::nullopt},
      {"2024-13-01T10:00:00Z", std::nullopt},
      {"2024-05-01T10:00:00+24:00", std::nullopt},
      {"2024-05-01T10:00:00+05:60", std::nullopt},
      {"2024-05-01T10:00:00.1234Z", std::nullopt},
      {"2024-05-01T10:00:00.Z", std::nullopt},
      {"2024-05-01T10:00:00", std::nullopt},
      {"2024-05-01 10:00:00Z", std::nullopt},
      {"2024-05-01T10:00Z", std::nullopt},
      {"2024-05-01T10:00:00+0200", std::nullopt},
      {"2024-05-01T10:00:00z", std::nullopt},
      {"2024-05-01T10:00:00Z ", std::nullopt},
      {"\xD9\xA2" "024-05-01T10:00:00Z", std::nullopt},
  };
  for (const auto& [text, instant] : cases) EXPECT_EQ(parseAttributeDate(text), instant) << text;
}

}  // namespace
}  // namespace wayfern
