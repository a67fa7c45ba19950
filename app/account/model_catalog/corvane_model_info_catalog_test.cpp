#include "app/account/model_catalog/corvane_model_info_catalog.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace wayfern {
namespace {

using Failure = CorvaneModelInfoCatalogValidationFailure;

CorvaneModelInfo model(std::string requestName) {
  return CorvaneModelInfo{"Model " + requestName,
                          requestName,
                          "Display " + requestName,
                          "About " + requestName,
                          CorvaneModelAPIType::dovuVEResponses,
                          1000,
                          500,
                          {true, {"text", "image"}}};
}

// Two models; "alpha" reviews, "beta" extracts and consolidates.
CorvaneModelInfoCatalog validCatalog() { return {"alpha", "beta", "beta", {model("alpha"), model("beta")}}; }

TEST(CorvaneModelInfoText, Rule) {
  struct Case {
    const char* label;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"plain", "nlm-6-sol", true},
      {"blanks around kept", "  padded name  ", true},
      {"exactly 512 bytes", std::string(512, 'a'), true},
      {"512 bytes of two-byte scalars", [] {
         std::string text;
         for (int index = 0; index < 256; ++index) text += "\xC3\xA9";
         return text;
       }(),
       true},
      {"513 bytes", std::string(513, 'a'), false},
      {"513 bytes with trailing blank", std::string(512, 'a') + " ", false},
      {"empty", "", false},
      {"blanks and line breaks only", " \n\t \r\n", false},
      {"no-break and ideographic spaces only", "\xC2\xA0\xE3\x80\x80", false},
      {"line and paragraph separators only", "\xE2\x80\xA8\xE2\x80\xA9", false},
      {"tab inside", "a\tb", false},
      {"line feed at the end", "name\n", false},
      {"zero-width joiner", "a\xE2\x80\x8D" "b", false},
      {"byte order mark", "\xEF\xBB\xBFname", false},
      {"delete character", "a\x7F", false},
      {"invalid UTF-8", "a\xFF", false},
      {"non-ASCII letters", "mod\xC3\xA8le", true},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(isValidModelInfoText(testCase.text), testCase.valid) << testCase.label;
    EXPECT_EQ(isValidModelRequestName(testCase.text), testCase.valid) << testCase.label;
  }
}

TEST(CorvaneModelInfoCatalog, ValidCatalogsPass) {
  EXPECT_TRUE(validCatalog().validate().has_value());

  auto sameModelForAll = validCatalog();
  sameModelForAll.memoryExtractionModelRequestName = "alpha";
  sameModelForAll.memoryConsolidationModelRequestName = "alpha";
  EXPECT_TRUE(sameModelForAll.validate().has_value());

  auto boundaries = validCatalog();
  boundaries.data[0].maxOutput.reset();
  boundaries.data[1].contextWindow = 1;
  boundaries.data[1].maxOutput = 1;  // equal to the context window
  boundaries.data[0].modelAttributes.input = {"image"};
  boundaries.data[1].modelAttributes.input = {"image", "text"};
  boundaries.data[0].displayName = "  spaced  ";
  EXPECT_TRUE(boundaries.validate().has_value());
}

TEST(CorvaneModelInfoCatalog, FirstFailureWins) {
  struct Case {
    const char* label;
    std::function<void(CorvaneModelInfoCatalog&)> change;
    Failure expected;
  };
  const Case cases[] = {
      {"empty list before blank names", [](auto& catalog) { catalog = CorvaneModelInfoCatalog{}; },
       Failure::modelsEmpty()},
      {"auto review name blank", [](auto& catalog) { catalog.autoReviewModelRequestName = " \n "; },
       Failure::autoReviewModelRequestNameInvalid()},
      {"extraction name blank before a bad model",
       [](auto& catalog) {
         catalog.memoryExtractionModelRequestName = "\t";
         catalog.data[0].name = "";
       },
       Failure::memoryExtractionModelRequestNameInvalid()},
      {"consolidation name too long",
       [](auto& catalog) { catalog.memoryConsolidationModelRequestName = std::string(513, 'x'); },
       Failure::memoryConsolidationModelRequestNameInvalid()},
      {"review name checked before extraction name",
       [](auto& catalog) {
         catalog.autoReviewModelRequestName = "";
         catalog.memoryExtractionModelRequestName = "";
       },
       Failure::autoReviewModelRequestNameInvalid()},
      {"name before request name",
       [](auto& catalog) {
         catalog.data[1].name = "  ";
         catalog.data[1].requestName = "";
       },
       Failure::nameInvalid()},
      {"request name with a control character",
       [](auto& catalog) { catalog.data[1].requestName = "be\x01ta"; }, Failure::requestNameInvalid()},
      {"display name before description",
       [](auto& catalog) {
         catalog.data[1].displayName = "";
         catalog.data[1].description = "";
       },
       Failure::displayNameInvalid("beta")},
      {"description with a tab", [](auto& catalog) { catalog.data[0].description = "a\tb"; },
       Failure::descriptionInvalid("alpha")},
      {"description with a zero-width joiner",
       [](auto& catalog) { catalog.data[0].description = "a\xE2\x80\x8D" "b"; }, Failure::descriptionInvalid("alpha")},
      {"description of 513 bytes", [](auto& catalog) { catalog.data[0].description = std::string(513, 'd'); },
       Failure::descriptionInvalid("alpha")},
      {"context window 0 before the maximum output",
       [](auto& catalog) {
         catalog.data[0].contextWindow = 0;
         catalog.data[0].maxOutput = 0;
       },
       Failure::contextWindowInvalid("alpha")},
      {"context window negative", [](auto& catalog) { catalog.data[0].contextWindow = -5; },
       Failure::contextWindowInvalid("alpha")},
      {"maximum output 0", [](auto& catalog) { catalog.data[0].maxOutput = 0; }, Failure::maxOutputInvalid("alpha")},
      {"maximum output above the context window",
       [](auto& catalog) { catalog.data[0].maxOutput = catalog.data[0].contextWindow + 1; },
       Failure::maxOutputInvalid("alpha")},
      {"no input kinds", [](auto& catalog) { catalog.data[0].modelAttributes.input.clear(); },
       Failure::inputModalitiesInvalid("alpha")},
      {"input kind twice", [](auto& catalog) { catalog.data[0].modelAttributes.input = {"text", "text"}; },
       Failure::inputModalitiesInvalid("alpha")},
      {"repeat checked before support",
       [](auto& catalog) { catalog.data[0].modelAttributes.input = {"audio", "audio"}; },
       Failure::inputModalitiesInvalid("alpha")},
      {"capitalised input kind", [](auto& catalog) { catalog.data[0].modelAttributes.input = {"Text"}; },
       Failure::inputModalityUnsupported("alpha")},
      {"unknown input kind", [](auto& catalog) { catalog.data[0].modelAttributes.input = {"text", "audio"}; },
       Failure::inputModalityUnsupported("alpha")},
      {"duplicate on the second model",
       [](auto& catalog) { catalog.data.push_back(model("alpha")); }, Failure::duplicateRequestName("alpha")},
      {"model check before duplicate check",
       [](auto& catalog) {
         auto repeat = model("alpha");
         repeat.displayName = " ";
         catalog.data.push_back(repeat);
       },
       Failure::displayNameInvalid("alpha")},
      {"models run in order",
       [](auto& catalog) {
         catalog.data[0].contextWindow = 0;
         catalog.data[1].name = "";
       },
       Failure::contextWindowInvalid("alpha")},
      {"review model missing", [](auto& catalog) { catalog.autoReviewModelRequestName = "gamma"; },
       Failure::autoReviewModelNotFound("gamma")},
      {"extraction model missing", [](auto& catalog) { catalog.memoryExtractionModelRequestName = "gamma"; },
       Failure::memoryExtractionModelNotFound("gamma")},
      {"consolidation model missing", [](auto& catalog) { catalog.memoryConsolidationModelRequestName = "gamma"; },
       Failure::memoryConsolidationModelNotFound("gamma")},
      {"review looked up before extraction",
       [](auto& catalog) {
         catalog.autoReviewModelRequestName = "x";
         catalog.memoryExtractionModelRequestName = "y";
       },
       Failure::autoReviewModelNotFound("x")},
      {"lookup compares exactly", [](auto& catalog) { catalog.autoReviewModelRequestName = "Alpha"; },
       Failure::autoReviewModelNotFound("Alpha")},
      {"lookup does not trim", [](auto& catalog) { catalog.autoReviewModelRequestName = " alpha"; },
       Failure::autoReviewModelNotFound(" alpha")},
  };
  for (const auto& testCase : cases) {
    auto catalog = validCatalog();
    testCase.change(catalog);
    const auto result = catalog.validate();
    ASSERT_FALSE(result.has_value()) << testCase.label;
    EXPECT_EQ(result.error(), testCase.expected)
        << testCase.label << ": got " << result.error().plainText() << ", wanted " << testCase.expected.plainText();
  }
}

TEST(CorvaneModelInfoCatalogValidationFailure, TextForms) {
  EXPECT_EQ(Failure::maxOutputInvalid("nlm-6-sol").plainText(), R"(maxOutputInvalid(requestName: "nlm-6-sol"))");
  EXPECT_EQ(Failure::autoReviewModelNotFound("a\"b").plainText(), R"(autoReviewModelNotFound(requestName: "a\"b"))");
  EXPECT_EQ(Failure::duplicateRequestName("nlm-6-sol").plainText(), R"(duplicateRequestName("nlm-6-sol"))");
  EXPECT_EQ(Failure::modelsEmpty().plainText(), "modelsEmpty");
  EXPECT_EQ(Failure::requestNameInvalid().qualifiedText(),
            "Wayfern.CorvaneModelInfoCatalogValidationFailure.requestNameInvalid");
  EXPECT_EQ(Failure::inputModalityUnsupported("x").qualifiedText(),
            R"(Wayfern.CorvaneModelInfoCatalogValidationFailure.inputModalityUnsupported(requestName: "x"))");
  EXPECT_EQ(Failure::inputModalityUnsupported("x").code(), "inputModalityUnsupported");
  // Equality covers case and payload.
  EXPECT_NE(Failure::displayNameInvalid("x"), Failure::descriptionInvalid("x"));
  EXPECT_NE(Failure::displayNameInvalid("x"), Failure::displayNameInvalid("y"));
  EXPECT_EQ(Failure::nameInvalid(), Failure::nameInvalid());
}

}  // namespace
}  // namespace wayfern
