#include "app/shared_values/account/corvane_response_decoding_failure.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/testing/parsed_json.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Kind = CorvaneResponseDecodingFailure::Kind;
using foundation::Decoded;
using foundation::Json;
using foundation::JsonObjectReader;
using testing::parsedJson;

// A membership-like envelope decoded the way the account client decodes answers.
Decoded<std::string> planName(const Json& envelope) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(envelope));
  FOUNDATION_TRY(data, reader.required<Json>("data"));
  FOUNDATION_TRY(dataReader, JsonObjectReader::of(data));
  auto name = dataReader.required<std::string>("plan_name");
  if (!name) return std::unexpected(foundation::insideKey(std::move(name).error(), "data"));
  return name;
}

Decoded<std::vector<std::int64_t>> listUnder(const Json& envelope, std::string_view key) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(envelope));
  return reader.required<std::vector<std::int64_t>>(key);
}

struct DecodingCase {
  const char* name;
  std::function<foundation::DecodingFailure()> failure;
  Kind kind;
  std::string fieldPath;
};

TEST(CorvaneResponseDecodingFailure, DescribesFailuresOfTheJSONLayerWithRedactedPaths) {
  const DecodingCase cases[] = {
      {"missing key inside data", [] { return planName(parsedJson(R"({"data":{"id":"7"}})")).error(); },
       Kind::missingKey, "data.plan_name"},
      {"null where a value is required", [] { return planName(parsedJson(R"({"data":{"plan_name":null}})")).error(); },
       Kind::nullValue, "data.plan_name"},
      {"type mismatch", [] { return planName(parsedJson(R"({"data":{"plan_name":5}})")).error(); }, Kind::typeMismatch,
       "data.plan_name"},
      {"type mismatch in a list under an unknown key",
       [] { return listUnder(parsedJson(R"({"secret_name":[1,2,"x"]})"), "secret_name").error(); }, Kind::typeMismatch,
       "<field>.[2]"},
      {"corrupted number",
       [] { return listUnder(parsedJson(R"({"count":[1,18446744073709551615]})"), "count").error(); },
       Kind::dataCorrupted, "count.[1]"},
      {"top level is not an object", [] { return planName(parsedJson("[]")).error(); }, Kind::typeMismatch, ""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto failure = CorvaneResponseDecodingFailure::fromError(testCase.failure());
    EXPECT_EQ(failure.kind, testCase.kind);
    EXPECT_EQ(failure.fieldPath, testCase.fieldPath);
  }
}

TEST(CorvaneResponseDecodingFailure, RendersEachComponent) {
  using foundation::DecodingFailure;
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, ""},
      {{"data", "new_advanced_daily_fallback_credit", "remain"}, "data.new_advanced_daily_fallback_credit.remain"},
      {{"data", "0", "extra_quota"}, "data.[0].extra_quota"},
      {{"Data", "PLAN_NAME", "plan_name "}, "<field>.<field>.<field>"},
      {{"tok\"en", "", "-1", "1.5"}, "<field>.<field>.<field>.<field>"},
      {{"0", "10"}, "[0].[10]"},
      // Indices never have leading zeros, so these are member names of the answer.
      {{"007"}, "<field>"},
      {{"00"}, "<field>"},
      // Too long for an index: a name that is no wire key.
      {{"123456789012345678901234567890"}, "<field>"},
  };
  for (const auto& [path, rendered] : cases) {
    const DecodingFailure error{DecodingFailure::Kind::typeMismatch, path, "description is never reported"};
    EXPECT_EQ(CorvaneResponseDecodingFailure::fromError(error).fieldPath, rendered) << rendered;
  }
}

TEST(CorvaneResponseDecodingFailure, KeepsTheFirstSixteenComponents) {
  using foundation::DecodingFailure;
  const std::pair<std::size_t, std::size_t> cases[] = {{15, 15}, {16, 16}, {17, 16}, {20, 16}};
  for (const auto& [given, kept] : cases) {
    DecodingFailure error{DecodingFailure::Kind::keyNotFound, {}, ""};
    for (std::size_t index = 0; index < given; ++index) error.codingPath.push_back(std::to_string(index));
    std::string expected;
    for (std::size_t index = 0; index < kept; ++index) {
      expected += (index ? ".[" : "[") + std::to_string(index) + "]";
    }
    const auto failure = CorvaneResponseDecodingFailure::fromError(error);
    EXPECT_EQ(failure.kind, Kind::missingKey);
    EXPECT_EQ(failure.fieldPath, expected) << given;
  }
}

TEST(CorvaneResponseDecodingFailure, AnErrorThatIsNoDecodingErrorIsUnknownWithoutPath) {
  EXPECT_EQ(CorvaneResponseDecodingFailure::fromOtherError(), (CorvaneResponseDecodingFailure{Kind::unknown, ""}));
}

TEST(CorvaneResponseDecodingFailure, KindRawValuesAreTheCaseNames) {
  const std::pair<Kind, std::string_view> cases[] = {
      {Kind::missingKey, "missingKey"},   {Kind::typeMismatch, "typeMismatch"}, {Kind::nullValue, "nullValue"},
      {Kind::dataCorrupted, "dataCorrupted"}, {Kind::unknown, "unknown"},
  };
  for (const auto& [kind, text] : cases) {
    EXPECT_EQ(rawValue(kind), text);
    EXPECT_EQ(corvaneResponseDecodingFailureKindFromRawValue(text), kind);
  }
  EXPECT_FALSE(corvaneResponseDecodingFailureKindFromRawValue("MissingKey").has_value());
}

}  // namespace
}  // namespace wayfern
