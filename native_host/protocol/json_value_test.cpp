#include "native_host/protocol/json_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace native_host {
namespace {

using Kind = foundation::Json::Kind;

TEST(JSONValue, KeepsTheKindOfEveryScalarItReads) {
  const struct {
    std::string text;
    Kind kind;
  } cases[] = {
      {"true", Kind::boolean},        {"1", Kind::integer},
      {"-1", Kind::integer},          {"1.0", Kind::number},
      {"1e2", Kind::number},          {"18446744073709551615", Kind::unsignedInteger},
      {"\"x/y\"", Kind::string},      {"null", Kind::null},
      {"[]", Kind::array},            {"{}", Kind::object},
  };
  for (const auto& testCase : cases) {
    const auto value = parseJSONValue(testCase.text);
    ASSERT_TRUE(value) << testCase.text;
    EXPECT_EQ(value->kind(), testCase.kind) << testCase.text;
  }
}

TEST(JSONValue, NumbersOfDifferentKindsAreNeverEqual) {
  const CorvaneZurireviJSONValue values[] = {std::int64_t{1}, std::uint64_t{1u} << 63, 1.0, true};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    for (std::size_t j = 0; j < std::size(values); ++j) EXPECT_EQ(values[i] == values[j], i == j) << i << j;
  }
  EXPECT_EQ(*parseJSONValue("1"), CorvaneZurireviJSONValue(1));
  EXPECT_NE(*parseJSONValue("1"), *parseJSONValue("1.0"));
  EXPECT_EQ(CorvaneZurireviJSONValue(0.0), CorvaneZurireviJSONValue(-0.0));
  const CorvaneZurireviJSONValue nan(std::numeric_limits<double>::quiet_NaN());
  EXPECT_NE(nan, nan);
  EXPECT_EQ(encodedData(nan), std::nullopt);
  EXPECT_EQ(encodedData(foundation::JsonArray{1, std::numeric_limits<double>::infinity()}), std::nullopt);
}

TEST(JSONValue, WritesCompactSortedTextWithPlainSlashes) {
  const struct {
    std::string input;
    std::string written;
  } cases[] = {
      {R"({ "b" : 1, "a" : "x/y" })", R"({"a":"x/y","b":1})"},
      {R"({"a":"x/y","b":1})", R"({"a":"x/y","b":1})"},
      {"{}", "{}"},
      {"[ ]", "[]"},
      {R"(["\u00e9","\n",1.5,-0])", "[\"\xc3\xa9\",\"\\n\",1.5,0]"},
      {R"({"z":{"y":null,"x":[true,false]}})", R"({"z":{"x":[true,false],"y":null}})"},
  };
  for (const auto& testCase : cases) {
    const auto value = parseJSONValue(testCase.input);
    ASSERT_TRUE(value) << testCase.input;
    EXPECT_EQ(encodedData(*value), testCase.written) << testCase.input;
  }
}

TEST(JSONValue, RefusesTextThatIsNotExactlyOneValue) {
  for (const std::string text : {"", "{", "{} {}", "[1,]", "\"\xff\"", R"({"a":1,"a":2})", "nan"}) {
    EXPECT_EQ(parseJSONValue(text), std::nullopt) << text;
  }
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); };
  EXPECT_EQ(parseJSONValue(nested(kMaximumJSONDepth + 1)), std::nullopt);
  EXPECT_TRUE(parseJSONValue(nested(kMaximumJSONDepth)));
}

TEST(JSONValue, CountsCharactersNotBytes) {
  const struct {
    std::string text;
    std::size_t maximum;
    bool within;
  } cases[] = {
      {"abc", 3, true}, {"abcd", 3, false}, {"e\xcc\x81", 1, true}, {"\xc3\xa9\xc3\xa9", 2, true},
      {"\r\n", 1, true}, {"", 0, true},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(hasAtMostCharacters(testCase.text, testCase.maximum), testCase.within) << testCase.text;
  }
}

}  // namespace
}  // namespace native_host
