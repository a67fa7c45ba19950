#include "browser_provider/values/json/browser_program_json_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace browser_provider {
// Named, so its helpers stay apart from other test files compiled in one batch.
namespace json_value_test {

BrowserProgramJSONValue decoded(std::string_view text) {
  auto value = decodeBrowserProgramJSON(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(BrowserProgramJSONValue());
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BrowserProgramJSONValue, DecodesEachTextToItsCase) {
  struct Case {
    std::string_view text;
    foundation::Json::Kind kind;
  };
  const Case cases[] = {
      {"1", foundation::Json::Kind::integer},
      {"-7", foundation::Json::Kind::integer},
      {"9223372036854775807", foundation::Json::Kind::integer},
      {"9223372036854775808", foundation::Json::Kind::unsignedInteger},
      {"1.0", foundation::Json::Kind::number},
      {"1e2", foundation::Json::Kind::number},
      {"true", foundation::Json::Kind::boolean},
      {"false", foundation::Json::Kind::boolean},
      {"null", foundation::Json::Kind::null},
      {"\"x\"", foundation::Json::Kind::string},
      {"[]", foundation::Json::Kind::array},
      {"{}", foundation::Json::Kind::object},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(decoded(text).kind(), kind) << text;
}

TEST(BrowserProgramJSONValue, RefusesWhatNoValueHolds) {
  struct Case {
    std::string text;
    BrowserProgramJSONDecodeFailure failure;
  };
  const Case cases[] = {
      {"", BrowserProgramJSONDecodeFailure::invalidText},
      {"[1,]", BrowserProgramJSONDecodeFailure::invalidText},
      {"1 2", BrowserProgramJSONDecodeFailure::invalidText},
      {"\"\xff\"", BrowserProgramJSONDecodeFailure::invalidText},
      {"NaN", BrowserProgramJSONDecodeFailure::invalidText},
      {"1e400", BrowserProgramJSONDecodeFailure::nonFiniteNumber},
      {"[-1e400]", BrowserProgramJSONDecodeFailure::nonFiniteNumber},
      {R"({"a":1,"a":2})", BrowserProgramJSONDecodeFailure::equivalentKeys},
      // "é" precomposed and as e with a combining acute accent.
      {"{\"\xc3\xa9\":1,\"e\xcc\x81\":2}", BrowserProgramJSONDecodeFailure::equivalentKeys},
      {"[{\"k\":{\"\xc3\xa9\":1,\"e\xcc\x81\":2}}]", BrowserProgramJSONDecodeFailure::equivalentKeys},
      // "K" and the Kelvin sign, whose canonical form it is.
      {"{\"K\":1,\"\xe2\x84\xaa\":2}", BrowserProgramJSONDecodeFailure::equivalentKeys},
      {nested(1025), BrowserProgramJSONDecodeFailure::depthExceeded},
  };
  for (const auto& [text, failure] : cases) {
    const auto value = decodeBrowserProgramJSON(text);
    ASSERT_FALSE(value.has_value()) << text.substr(0, 40);
    EXPECT_EQ(value.error(), failure) << text.substr(0, 40);
  }
  EXPECT_TRUE(decodeBrowserProgramJSON(nested(1024)).has_value());
  EXPECT_EQ(describe(BrowserProgramJSONDecodeFailure::nonFiniteNumber), "non-finite JSON number");
}

TEST(BrowserProgramJSONValue, EncodesCompactSortedWithTheSolidusRaw) {
  struct Case {
    BrowserProgramJSONValue value;
    std::string_view text;
  };
  const Case cases[] = {
      {foundation::JsonObject{{"b", 1}, {"a", "x/y"}}, R"({"a":"x/y","b":1})"},
      {foundation::JsonArray{}, "[]"},
      {foundation::JsonObject{}, "{}"},
      {foundation::Json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {foundation::Json(1.0), "1.0"},
      {foundation::Json(-0.5), "-0.5"},
      {foundation::JsonArray{true, nullptr, "\"\n"}, R"([true,null,"\"\n"])"},
      // Keys in code point order: "Z" before "a" before "é".
      {foundation::JsonObject{{"\xc3\xa9", 1}, {"a", 2}, {"Z", 3}}, "{\"Z\":3,\"a\":2,\"\xc3\xa9\":1}"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(encodedData(value), std::optional<std::string>(text)) << text;
  for (const std::string_view text : {"[]", "{}", R"({"a":[1,2.5,"/"],"b":null})"}) {
    EXPECT_EQ(encodedData(decoded(text)), std::optional<std::string>(text));
  }
}

TEST(BrowserProgramJSONValue, EncodingFailsOnlyForNonFiniteNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (const BrowserProgramJSONValue& value :
       {BrowserProgramJSONValue(nan), BrowserProgramJSONValue(foundation::JsonArray{1, infinity}),
        BrowserProgramJSONValue(foundation::JsonObject{{"a", foundation::JsonObject{{"b", -infinity}}}})}) {
    EXPECT_EQ(encodedData(value), std::nullopt);
    EXPECT_EQ(browserProgramJSONFromTree(value).error(), BrowserProgramJSONDecodeFailure::nonFiniteNumber);
  }
  EXPECT_TRUE(browserProgramJSONFromTree(foundation::JsonArray{1.5, "x"}).has_value());
}

TEST(BrowserProgramJSONValue, EqualityFollowsTheRules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    BrowserProgramJSONValue a;
    BrowserProgramJSONValue b;
    bool equal;
  };
  const Case cases[] = {
      {decoded("1"), decoded("1.0"), false},
      {decoded("1"), decoded("true"), false},
      {decoded("0"), decoded("false"), false},
      {decoded("1.0"), decoded("true"), false},
      {decoded("9223372036854775808"), decoded("9223372036854775808.0"), false},
      {decoded("-0.0"), decoded("0.0"), true},
      {BrowserProgramJSONValue(nan), BrowserProgramJSONValue(nan), false},
      {decoded("null"), decoded("null"), true},
      {decoded("[1,2]"), decoded("[2,1]"), false},
      {decoded("[1]"), decoded("[1,1]"), false},
      {decoded(R"({"a":1,"b":"x"})"), decoded(R"({"b":"x","a":1})"), true},
      {decoded(R"({"a":1})"), decoded(R"({"a":1,"b":2})"), false},
      {decoded(R"({"a":1})"), decoded(R"({"A":1})"), false},
      {decoded(R"({"a":1})"), decoded(R"({"a":1.0})"), false},
      {decoded("\"\xc3\xa9\""), decoded("\"e\xcc\x81\""), true},
      {decoded("\"\xc3\xa9\""), decoded("\"e\""), false},
      {decoded("{\"\xc3\xa9\":[\"\xc3\xa9\"]}"), decoded("{\"e\xcc\x81\":[\"e\xcc\x81\"]}"), true},
      {decoded("{\"\xc3\xa9\":1}"), decoded("{\"e\xcc\x81\":2}"), false},
      {decoded(R"("abc")"), decoded(R"("abd")"), false},
      {decoded("\"K\""), decoded("\"\xe2\x84\xaa\""), true},
      {decoded("{\"K\":1}"), decoded("{\"\xe2\x84\xaa\":1}"), true},
      {decoded("{\"\xc3\xa9\":1,\"a\":2}"), decoded("{\"a\":2,\"e\xcc\x81\":1}"), true},
  };
  for (const auto& [a, b, equal] : cases) {
    EXPECT_EQ(a == b, equal) << *encodedData(a) << " vs " << *encodedData(b);
    EXPECT_EQ(b == a, equal) << *encodedData(b) << " vs " << *encodedData(a);
  }
}

TEST(BrowserProgramJSONValue, ObjectsBuiltInAnyOrderAreTheSameValueAndBytes) {
  foundation::JsonObject first;
  first.emplace("z", 1);
  first.emplace("a", "x");
  foundation::JsonObject second;
  second.emplace("a", "x");
  second.emplace("z", 1);
  EXPECT_EQ(BrowserProgramJSONValue(first), BrowserProgramJSONValue(second));
  EXPECT_EQ(encodedData(first), encodedData(second));
}

TEST(BrowserProgramJSONValue, EqualityOfHandBuiltObjectsWithEquivalentKeysIsSymmetric) {
  // Two spellings of one key beside another key: one direction alone would find both in the other.
  const BrowserProgramJSONValue twice(foundation::JsonObject{{"\xc3\xa9", 1}, {"e\xcc\x81", 1}});
  const BrowserProgramJSONValue distinct(foundation::JsonObject{{"\xc3\xa9", 1}, {"x", 1}});
  EXPECT_FALSE(twice == distinct);
  EXPECT_FALSE(distinct == twice);
}

struct RecordWithValue {
  BrowserProgramJSONValue target;
  friend bool operator==(const RecordWithValue&, const RecordWithValue&) = default;
};

TEST(BrowserProgramJSONValue, RecordsHoldingValuesCompareByTheProvidersEquality) {
  using Record = RecordWithValue;
  EXPECT_EQ(Record{decoded("\"\xc3\xa9\"")}, Record{decoded("\"e\xcc\x81\"")});
  EXPECT_NE(Record{decoded("1")}, Record{decoded("1.0")});
}

TEST(BrowserProgramJSONValue, ComparedWithAMemberOfTheSharedModelItUsesItsOwnEquality) {
  // A member read from a value is the shared model's type; comparing it with a value must not fall back to
  // the byte comparison of texts.
  const BrowserProgramJSONValue precomposed = decoded("{\"t\":\"\xc3\xa9\"}");
  const BrowserProgramJSONValue decomposed = decoded("{\"t\":\"e\xcc\x81\"}");
  const foundation::Json& member = *decomposed.find("t");
  EXPECT_TRUE(BrowserProgramJSONValue(*precomposed.find("t")) == member);
  EXPECT_TRUE(member == BrowserProgramJSONValue(*precomposed.find("t")));
  EXPECT_FALSE(BrowserProgramJSONValue(*precomposed.find("t")) != member);
  EXPECT_FALSE(decoded("1") == foundation::Json(1.0));
  EXPECT_TRUE(decoded("\"e\xcc\x81\"") == "\xc3\xa9");
}

TEST(BrowserProgramJSONValue, IntegerViewTakesOnlyTheIntegerCases) {
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> integer;
  };
  const Case cases[] = {
      {"5", 5},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", std::nullopt},
      {"3.0", std::nullopt},
      {"\"3\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[3]", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& [text, integer] : cases) EXPECT_EQ(integerValue(decoded(text)), integer) << text;
}

}  // namespace json_value_test
}  // namespace browser_provider
