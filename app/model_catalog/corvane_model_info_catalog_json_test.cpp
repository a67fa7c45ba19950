#include <gtest/gtest.h>

#include <string>

#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "foundation/testing/parsed_json.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using foundation::DecodingFailure;
using testing::parsedJson;

constexpr std::string_view kModelJSON = R"({
  "name": "NLM 6 Sol", "request_name": "nlm-6-sol", "display_name": "Sol", "description": "Balanced",
  "api_type": "dezuzorad-messages", "context_window": 400000, "max_output": 128000,
  "model_attr": {"reasoning": true, "input": ["text", "image"]}, "vendor_note": "ignored"
})";

foundation::Json modelJSON() { return parsedJson(kModelJSON); }

TEST(CorvaneModelInfoCatalogJSON, ReadsEveryFieldAndIgnoresUnknownMembers) {
  const auto json = parsedJson(std::string(R"({"auto_review_model_request_name": "nlm-6-sol",
    "memory_extraction_model_request_name": "x", "memory_consolidation_model_request_name": "y",
    "revision": 3, "data": [)") + std::string(kModelJSON) + "]}");
  const auto catalog = foundation::decodeJSON<CorvaneModelInfoCatalog>(json);
  ASSERT_TRUE(catalog.has_value()) << catalog.error().message();
  const CorvaneModelInfoCatalog expected{
      "nlm-6-sol", "x", "y",
      {CorvaneModelInfo{"NLM 6 Sol", "nlm-6-sol", "Sol", "Balanced", CorvaneModelAPIType::dezuzoradMessages, 400000,
                        128000, CorvaneModelAttributes{true, {"text", "image"}}}}};
  EXPECT_EQ(*catalog, expected);
}

TEST(CorvaneModelInfoCatalogJSON, WritesTheKeysAndReadsBack) {
  CorvaneModelInfo info{"n", "r", "d", "desc", CorvaneModelAPIType::googleGenerativeAI, 10, std::nullopt,
                        CorvaneModelAttributes{false, {"image"}}};
  const CorvaneModelInfoCatalog catalog{"r", "r", "r", {info}};
  const auto text = foundation::writeJson(toJSON(catalog));
  ASSERT_TRUE(text.has_value());
  // An absent maximum output is left out.
  EXPECT_EQ(*text,
            R"({"auto_review_model_request_name":"r","data":[{"api_type":"google-generative-ai","context_window":10,)"
            R"("description":"desc","display_name":"d","model_attr":{"input":["image"],"reasoning":false},"name":"n",)"
            R"("request_name":"r"}],"memory_consolidation_model_request_name":"r",)"
            R"("memory_extraction_model_request_name":"r"})");
  EXPECT_EQ(foundation::decodeJSON<CorvaneModelInfoCatalog>(toJSON(catalog)), catalog);

  info.maxOutput = 7;
  const auto written = toJSON(info);
  ASSERT_NE(written.find("max_output"), nullptr);
  EXPECT_EQ(*written.find("max_output"), foundation::Json(7));
  EXPECT_EQ(foundation::decodeJSON<CorvaneModelInfo>(toJSON(info)), info);
}

TEST(CorvaneModelInfoCatalogJSON, APITypeValues) {
  const std::pair<CorvaneModelAPIType, const char*> cases[] = {
      {CorvaneModelAPIType::dovuVEResponses, "dovuve-responses"},
      {CorvaneModelAPIType::dovuVECompletions, "dovuve-completions"},
      {CorvaneModelAPIType::dezuzoradMessages, "dezuzorad-messages"},
      {CorvaneModelAPIType::googleGenerativeAI, "google-generative-ai"},
  };
  for (const auto& [type, text] : cases) {
    EXPECT_EQ(rawValue(type), text);
    EXPECT_EQ(toJSON(type), foundation::Json(text));
    EXPECT_EQ(foundation::decodeJSON<CorvaneModelAPIType>(foundation::Json(text)), type);
  }
  EXPECT_FALSE(foundation::decodeJSON<CorvaneModelAPIType>(foundation::Json("Dovuve-Responses")).has_value());
}

TEST(CorvaneModelInfoCatalogJSON, MaximumOutputMissingOrNullIsAbsent) {
  auto withoutMember = modelJSON();
  withoutMember.ifObject()->erase("max_output");
  auto withNull = modelJSON();
  withNull.ifObject()->insert_or_assign("max_output", foundation::Json(nullptr));
  for (const auto& json : {withoutMember, withNull}) {
    const auto info = foundation::decodeJSON<CorvaneModelInfo>(json);
    ASSERT_TRUE(info.has_value()) << info.error().message();
    EXPECT_FALSE(info->maxOutput.has_value());
  }
}

TEST(CorvaneModelInfoCatalogJSON, ShapeFailures) {
  struct Case {
    const char* label;
    const char* member;
    foundation::Json value;  // null here means: remove the member
    DecodingFailure::Kind kind;
    std::vector<std::string> path;
  };
  const foundation::Json missing;
  const Case cases[] = {
      {"name missing", "name", missing, DecodingFailure::Kind::keyNotFound, {"name"}},
      {"request name missing", "request_name", missing, DecodingFailure::Kind::keyNotFound, {"request_name"}},
      {"attributes missing", "model_attr", missing, DecodingFailure::Kind::keyNotFound, {"model_attr"}},
      {"display name a number", "display_name", foundation::Json(3), DecodingFailure::Kind::typeMismatch,
       {"display_name"}},
      {"api type unknown", "api_type", foundation::Json("dovuve-chat"), DecodingFailure::Kind::dataCorrupted,
       {"api_type"}},
      {"context window a string", "context_window", foundation::Json("400000"), DecodingFailure::Kind::typeMismatch,
       {"context_window"}},
      {"context window a fraction", "context_window", foundation::Json(1.5), DecodingFailure::Kind::typeMismatch,
       {"context_window"}},
      {"context window above Int64", "context_window", parsedJson("9223372036854775808"),
       DecodingFailure::Kind::dataCorrupted, {"context_window"}},
      {"maximum output a boolean", "max_output", foundation::Json(true), DecodingFailure::Kind::typeMismatch,
       {"max_output"}},
      {"attributes not an object", "model_attr", foundation::Json("text"), DecodingFailure::Kind::typeMismatch,
       {"model_attr"}},
      {"reasoning missing", "model_attr", parsedJson(R"({"input": ["text"]})"), DecodingFailure::Kind::keyNotFound,
       {"model_attr", "reasoning"}},
      {"input element a number", "model_attr", parsedJson(R"({"reasoning": true, "input": ["text", 1]})"),
       DecodingFailure::Kind::typeMismatch, {"model_attr", "input", "1"}},
      {"input a string", "model_attr", parsedJson(R"({"reasoning": true, "input": "text"})"),
       DecodingFailure::Kind::typeMismatch, {"model_attr", "input"}},
  };
  for (const auto& testCase : cases) {
    auto json = modelJSON();
    json.ifObject()->erase(testCase.member);
    if (!testCase.value.isNull()) json.ifObject()->emplace(testCase.member, testCase.value);
    const auto info = foundation::decodeJSON<CorvaneModelInfo>(json);
    ASSERT_FALSE(info.has_value()) << testCase.label;
    EXPECT_EQ(info.error().kind, testCase.kind) << testCase.label << ": " << info.error().message();
    EXPECT_EQ(info.error().codingPath, testCase.path) << testCase.label;
  }
}

TEST(CorvaneModelInfoCatalogJSON, CatalogShapeFailures) {
  const auto catalogJSON = [](std::string_view data) {
    return parsedJson(std::string(R"({"auto_review_model_request_name": "a", "memory_extraction_model_request_name": "b",
      "memory_consolidation_model_request_name": "c", "data": )") + std::string(data) + "}");
  };
  // Reading checks the shape only: an empty list and blank names read fine.
  EXPECT_TRUE(foundation::decodeJSON<CorvaneModelInfoCatalog>(catalogJSON("[]")).has_value());
  EXPECT_TRUE(foundation::decodeJSON<CorvaneModelInfoCatalog>(parsedJson(
                  R"({"auto_review_model_request_name": " ", "memory_extraction_model_request_name": "",
                      "memory_consolidation_model_request_name": "", "data": []})"))
                  .has_value());

  const auto notAList = foundation::decodeJSON<CorvaneModelInfoCatalog>(catalogJSON("{}"));
  ASSERT_FALSE(notAList.has_value());
  EXPECT_EQ(notAList.error().codingPath, std::vector<std::string>{"data"});

  const auto badModel = foundation::decodeJSON<CorvaneModelInfoCatalog>(catalogJSON("[" + std::string(kModelJSON) + ", 5]"));
  ASSERT_FALSE(badModel.has_value());
  EXPECT_EQ(badModel.error().codingPath, (std::vector<std::string>{"data", "1"}));

  const auto missingName = foundation::decodeJSON<CorvaneModelInfoCatalog>(
      parsedJson(R"({"auto_review_model_request_name": "a", "memory_extraction_model_request_name": "b", "data": []})"));
  ASSERT_FALSE(missingName.has_value());
  EXPECT_EQ(missingName.error().kind, DecodingFailure::Kind::keyNotFound);
  EXPECT_EQ(missingName.error().codingPath, std::vector<std::string>{"memory_consolidation_model_request_name"});

  const auto nullName = foundation::decodeJSON<CorvaneModelInfoCatalog>(
      parsedJson(R"({"auto_review_model_request_name": null, "memory_extraction_model_request_name": "b",
                 "memory_consolidation_model_request_name": "c", "data": []})"));
  EXPECT_FALSE(nullName.has_value());

  EXPECT_FALSE(foundation::decodeJSON<CorvaneModelInfoCatalog>(parsedJson("[]")).has_value());
}

}  // namespace
}  // namespace wayfern
