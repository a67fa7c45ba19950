// What the page answers in a workspace export, read strictly: the evaluation's shape, canonical Base64 of
// a bounded size, and the Markdown clean-up (linear even on text made to defeat a backtracking engine).
#include "browser_provider/export/workspace/workspace_export_content.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "browser_provider/export/testing/export_test_values.hpp"
#include "browser_provider/export/workspace/browser_workspace_document.hpp"
#include "foundation/text/base64.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Format = BrowserGSuiteExportFormat;
using testing::resolvedEvaluation;

TEST(WorkspaceExportContent, TheExpressionCallsThePageScriptWithTheURLAndTheLimit) {
  const auto expression = workspaceExportExpression("https://docs.example.test/document/d/ID/export?format=pdf");
  ASSERT_TRUE(expression);
  EXPECT_TRUE(expression->ends_with(
      "({exportUrl: \"https://docs.example.test/document/d/ID/export?format=pdf\", maximumBytes: 47185920})"));
  EXPECT_NE(expression->find("async ({exportUrl, maximumBytes})"), std::string::npos);
}

TEST(WorkspaceExportContent, TakesOnlyAResolvedObjectWithOneBase64Text) {
  const auto unable = std::unexpected(workspaceExportFailure("Unable to export GSuite content for this tab"));
  const std::pair<const char*, Json> refused[] = {
      {"rejected", JsonObject{{"result", JsonObject{{"type", "object"}}}, {"exceptionDetails", JsonObject{}}}},
      {"a text", JsonObject{{"result", JsonObject{{"type", "string"}, {"value", "QUJD"}}}}},
      {"another member", resolvedEvaluation(JsonObject{{"base64", "QUJD"}, {"more", 1}})},
      {"no text", resolvedEvaluation(JsonObject{{"base64", 1}})},
      {"null", resolvedEvaluation(Json())},
      {"no result", JsonObject{}},
  };
  for (const auto& [name, response] : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(parseWorkspaceExportResult(response), unable);
  }
  EXPECT_EQ(parseWorkspaceExportResult(Json(JsonArray{})),
            std::unexpected(workspaceExportFailure("GSuite export evaluation result invalid")));
  EXPECT_EQ(parseWorkspaceExportResult(resolvedEvaluation(JsonObject{{"base64", "QUJD"}})), "QUJD");
}

TEST(WorkspaceExportContent, AcceptsOnlyCanonicalPaddedBase64WithinTheLimit) {
  const auto invalid = std::unexpected(workspaceExportFailure("GSuite export response Base64 invalid"));
  const std::pair<const char*, std::string> refused[] = {
      {"empty", ""},
      {"a line break", "QUJD\nREVG"},
      {"no padding", "QUI"},
      {"padding dropped to a multiple of four", "QUJDRA"},
      {"bits beyond the last byte", "QUJ="},
      {"outside the alphabet", "QU-D"},
      {"longer than 45 MiB can be", std::string(kWorkspaceExportMaximumBase64 + 4, 'A')},
  };
  for (const auto& [name, text] : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(decodeWorkspaceExport(text, Format::pdf), invalid);
  }
  EXPECT_EQ(decodeWorkspaceExport("QUI=", Format::pdf), "AB");
  EXPECT_EQ(decodeWorkspaceExport(foundation::base64Encode(std::string("\x00\xff", 2)), Format::csv),
            std::string("\x00\xff", 2));
  // Markdown is read as UTF-8 (a stray byte becomes U+FFFD) and trimmed.
  EXPECT_EQ(decodeWorkspaceExport(foundation::base64Encode("\n# A\xff\n\n"), Format::markdown), "# A\uFFFD");
  EXPECT_EQ(decodeWorkspaceExport(foundation::base64Encode("[i]: <data:image/png;base64,AA>\n"), Format::markdown),
            "");
}

TEST(WorkspaceExportContent, MarkdownLosesImageDefinitionsWithDataURLsAndTheirLineBreaks) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\n[i]: <data:x>\nb", "a\nb"},
      {"a\r\n  [i]: <data:x>\r\nb", "a\r\nb"},
      {"a\n\n\n[i]: <data:x>\nb", "a\nb"},
      {"a\n\u00A0[i]: <data:x>  \n\n b", "a\nb"},
      {"[i]: <data:x>\n[j]:<data:y>", ""},
      {"a\n[i]: <https://x>\nb", "a\n[i]: <https://x>\nb"},
      {"a\n[]: <data:x>\nb", "a\n[]: <data:x>\nb"},
      {"text [i]: <data:x>\nb", "text [i]: <data:x>\nb"},
      {"a\r[i]: <data:x>\nb", "a\r[i]: <data:x>\nb"},
      {"a\n[multi\nline]: <data:x>\nb", "a\nb"},
      {"a\n[i]: <data:x\n", "a\n[i]: <data:x"},
  };
  for (const auto& [markdown, expected] : cases) {
    SCOPED_TRACE(markdown);
    EXPECT_EQ(withoutDataImageDefinitions(markdown), expected);
  }
}

TEST(WorkspaceExportContent, MarkdownCleanUpStaysLinearOnPathologicalText) {
  std::string openBrackets;
  for (int i = 0; i < 400'000; ++i) openBrackets += "[ab\n";
  const std::string blankLines(4'000'000, '\n');
  std::string unclosedData;
  for (int i = 0; i < 200'000; ++i) unclosedData += "[i]: <data:\n";
  for (const std::string* text : std::initializer_list<const std::string*>{&openBrackets, &blankLines, &unclosedData}) {
    const auto started = std::chrono::steady_clock::now();
    const auto cleaned = withoutDataImageDefinitions(*text);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << text->size();
    EXPECT_LE(cleaned.size(), text->size());
  }
}

}  // namespace
}  // namespace browser_provider
