#include "app/model_catalog/corvane_model_info_catalog.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace wayfern {
namespace {

using ValidationFailure = CorvaneModelInfoCatalogValidationFailure;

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
    ValidationFailure expected;
  };
  const Case cases[] = {
      {"empty list before blank names", [](auto& catalog) { catalog = CorvaneModelInfoCatalog{}; },
       ValidationFailure::modelsEmpty()},
      {"auto review name blank", [](auto& catalog) { catalog.autoReviewModelRequestName = " \n "; },
       ValidationFailure::autoReviewModelRequestNameInvalid()},
      {"extraction name blank before a bad model",
       [](auto& catalog) {
         catalog.memoryExtractionModelRequestName = "\t";
         catalog.data[0].name = "";
       },
       ValidationFailure::memoryExtractionModelRequestNameInvalid()},
      {"consolidation name too long",
       [](auto& catalog) { catalog.memoryConsolidationModelRequestName = std::string(513, 'x'); },
       ValidationFailure::memoryConsolidationModelRequestNameInvalid()},
      {"review name checked before extraction name",
       [](auto& catalog) {
         catalog.autoReviewModelRequestName = "";
         catalog.memoryExtractionModelRequestName = "";
       },
       ValidationFailure::autoReviewModelRequestNameInvalid()},
      {"name before request name",
       [](auto& catalog) {
         catalog.data[1].name = "  ";
         catalog.data[1].requestName = "";
       },
       ValidationFailure::nameInvalid()},
      {"request name with a control character",
       [](auto& catalog) { catalog.data[1].requestName = "be\x01ta"; }, ValidationFailure::requestNameInvalid()},
      {"display name before description",
       [](auto& catalog) {
         catalog.data[1].displayName = "";
         catalog.data[1].description = "";
       },
       ValidationFailure::displayNameInvalid("beta")},
      {"description with a tab", [](auto& catalog) { catalog.data[0].description = "a\tb"; },
       ValidationFailure::descriptionInvalid("alpha")},
      {"description with a zero-width joiner",
       [](auto& catalog) { catalog.data[0].description = "a\xE2\x80\x8D" "b"; },
       ValidationFailure::descriptionInvalid("alpha")},
      {"description of 513 bytes", [](auto& catalog) { catalog.data[0].description = std::string(513, 'd'); },
       ValidationFailure::descriptionInvalid("alpha")},
      {"context window 0 before the maximum output",
       [](auto& catalog) {
         catalog.data[0].contextWindow = 0;
         catalog.data[0].maxOutput = 0;
       },
       ValidationFailure::contextWindowInvalid("alpha")},
      {"context window negative", [](auto& catalog) { catalog.data[0].contextWindow = -5; },
       ValidationFailure::contextWindowInvalid("alpha")},
      {"maximum output 0", [](auto& catalog) { catalog.data[0].maxOutput = 0; },
       ValidationFailure::maxOutputInvalid("alpha")},
      {"maximum output above the context window",
       [](auto& catalog) { catalog.data[0].maxOutput = catalog.data[0].contextWindow + 1; },
       ValidationFailure::maxOutputInvalid("alpha")},
      {"no input kinds", [](auto& catalog) { catalog.data[0].modelAttributes.input.clear(); },
       ValidationFailure::inputModalitiesInvalid("alpha")},
      {"input kind twice", [](auto& catalog) { catalog.data[0].modelAttributes.input = {"text", "text"}; },
       ValidationFailure::inputModalitiesInvalid("alpha")},
      {"repeat checked before support",
       [](auto& catalog) { catalog.data[0].modelAttributes.input = {"audio", "audio"}; },
       ValidationFailure::inputModalitiesInvalid("alpha")},
      {"capitalised input kind", [](auto& catalog) { catalog.data[0].modelAttributes.input = {"Text"}; },
       ValidationFailure::inputModalityUnsupported("alpha")},
      {"unknown input kind", [](auto& catalog) { catalog.data[0].modelAttributes.input = {"text", "audio"}; },
       ValidationFailure::inputModalityUnsupported("alpha")},
      {"duplicate on the second model",
       [](auto& catalog) { catalog.data.push_back(model("alpha")); }, ValidationFailure::duplicateRequestName("alpha")},
      {"model check before duplicate check",
       [](auto& catalog) {
         auto repeat = model("alpha");
         repeat.displayName = " ";
         catalog.data.push_back(repeat);
       },
       ValidationFailure::displayNameInvalid("alpha")},
      {"models run in order",
       [](auto& catalog) {
         catalog.data[0].contextWindow = 0;
         catalog.data[1].name = "";
       },
       ValidationFailure::contextWindowInvalid("alpha")},
      {"review model missing", [](auto& catalog) { catalog.autoReviewModelRequestName = "gamma"; },
       ValidationFailure::autoReviewModelNotFound("gamma")},
      {"extraction model missing", [](auto& catalog) { catalog.memoryExtractionModelRequestName = "gamma"; },
       ValidationFailure::memoryExtractionModelNotFound("gamma")},
      {"consolidation model missing", [](auto& catalog) { catalog.memoryConsolidationModelRequestName = "gamma"; },
       ValidationFailure::memoryConsolidationModelNotFound("gamma")},
      {"review looked up before extraction",
       [](auto& catalog) {
         catalog.autoReviewModelRequestName = "x";
         catalog.memoryExtractionModelRequestName = "y";
       },
       ValidationFailure::autoReviewModelNotFound("x")},
      {"lookup compares exactly", [](auto& catalog) { catalog.autoReviewModelRequestName = "Alpha"; },
       ValidationFailure::autoReviewModelNotFound("Alpha")},
      {"lookup does not trim", [](auto& catalog) { catalog.autoReviewModelRequestName = " alpha"; },
       ValidationFailure::autoReviewModelNotFound(" alpha")},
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
  EXPECT_EQ(ValidationFailure::maxOutputInvalid("nlm-6-sol").plainText(),
            R"(maxOutputInvalid(requestName: "nlm-6-sol"))");
  EXPECT_EQ(ValidationFailure::autoReviewModelNotFound("a\"b").plainText(),
            R"(autoReviewModelNotFound(requestName: "a\"b"))");
  EXPECT_EQ(ValidationFailure::duplicateRequestName("nlm-6-sol").plainText(), R"(duplicateRequestName("nlm-6-sol"))");
  EXPECT_EQ(ValidationFailure::modelsEmpty().plainText(), "modelsEmpty");
  EXPECT_EQ(ValidationFailure::requestNameInvalid().qualifiedText(),
            "Wayfern.CorvaneModelInfoCatalogValidationFailure.requestNameInvalid");
  EXPECT_EQ(ValidationFailure::inputModalityUnsupported("x").qualifiedText(),
            R"(Wayfern.CorvaneModelInfoCatalogValidationFailure.inputModalityUnsupported(requestName: "x"))");
  EXPECT_EQ(ValidationFailure::inputModalityUnsupported("x").code(), "inputModalityUnsupported");
  // Equality covers case and payload.
  EXPECT_NE(ValidationFailure::displayNameInvalid("x"), ValidationFailure::descriptionInvalid("x"));
  EXPECT_NE(ValidationFailure::displayNameInvalid("x"), ValidationFailure::displayNameInvalid("y"));
  EXPECT_EQ(ValidationFailure::nameInvalid(), ValidationFailure::nameInvalid());
}

}  // namespace
}  // namespace wayfern
