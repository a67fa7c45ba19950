#include "app/agent_tools/web_research/rendering/web_research_document_text.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Line = WebResearchDocument::Line;

WebResearchDocument::Fields plainFields(std::vector<std::string> lines) {
  WebResearchDocument::Fields fields;
  fields.requestedURL = fields.finalURL = "http://docs.test/a.txt";
  fields.title = "Notes";
  fields.fetchedAt = std::chrono::sys_days{std::chrono::year(2025) / 3 / 1} + 12h + 5min + 7s + 250ms;
  fields.kind = WebResearchDocument::Kind::plainText;
  for (auto& text : lines) fields.lines.push_back(Line{std::move(text), std::nullopt, false});
  return fields;
}

WebResearchDocument documentOf(WebResearchDocument::Fields fields) {
  return WebResearchDocument::make(std::move(fields)).value();
}

TEST(WebResearchDocumentText, TheHeaderSaysWhatWasReadFromWhereAndWhen) {
  EXPECT_EQ(documentHeader("web_1", documentOf(plainFields({}))),
            "\n[web_1] Notes\nSource: http://docs.test/a.txt\nEvidence: plainText; read at: 2025-03-01T12:05:07Z\n");

  auto fields = plainFields({});
  fields.requestedURL = "http://other.test/moved";
  fields.kind = WebResearchDocument::Kind::html;
  fields.httpMetadata.responseDate = "Sat, 01 Mar 2025 12:05:06 GMT";
  fields.httpMetadata.lastModified = "Fri, 28 Feb 2025 10:00:00 GMT";
  fields.httpMetadata.cacheAge = "30";
  fields.httpMetadata.cacheControl = "max-age=60";  // not evidence of a date
  fields.httpMetadata.etag = "\"abc\"";
  fields.sourceDates = {{"article:published_time", "2025-02-27"}, {"dateModified", "2025-02-28T09:00:00Z"}};
  fields.notices = {"The page declared no character set.", "Scripts were not run."};
  EXPECT_EQ(documentHeader("web_2", documentOf(std::move(fields))),
            "\n[web_2] Notes\nSource: http://docs.test/a.txt\nRequested URL: http://other.test/moved\n"
            "Evidence: html; read at: 2025-03-01T12:05:07Z\n"
            "HTTP Date: Sat, 01 Mar 2025 12:05:06 GMT\nHTTP Last-Modified: Fri, 28 Feb 2025 10:00:00 GMT\nHTTP Age: 30\n"
            "Source date declaration (article:published_time): 2025-02-27\n"
            "Source date declaration (dateModified): 2025-02-28T09:00:00Z\n"
            "Note: The page declared no character set.\nNote: Scripts were not run.\n");
}

TEST(WebResearchDocumentText, ReadingsNumberTheirLinesAndSayWhereToContinue) {
  const auto document = documentOf(plainFields({"first", "second", "third"}));
  const auto header = documentHeader("web_1", document);
  EXPECT_EQ(readingText({"web_1", document, document.excerpt(0, 11).value()}),
            header + "L0: first\nL1: second\nTotal lines: 3. Next line: 2.\n");
  EXPECT_EQ(readingText({"web_1", document, document.excerpt(1, 1000).value()}),
            header + "L1: second\nL2: third\nTotal lines: 3. Next line: end.\n");
  EXPECT_EQ(numberedLines({{4, "page text", 2}, {5, "", std::nullopt}}), "L4 P2: page text\nL5: ");
}

TEST(WebResearchDocumentText, FindingsShowTheContextThatFitsTheBudget) {
  auto fields = plainFields({"alpha", "needle one", "beta", "gamma", "delta", "epsilon", "needle two", "zeta"});
  const auto document = documentOf(fields);
  const MacOSWebResearchDocumentService::Finding finding{"web_3", document, document.matches("needle", 30).value()};
  const auto header = documentHeader("web_3", document);
  const std::string counts = "\nSearched 8 extracted lines; 2 matching lines; 0 additional matching lines not shown.";
  // Context: L0 to L3 around the first match, L4 to L7 around the second; each costs its text and 24.
  struct FindingCase {
    std::int64_t budget;
    std::string shown;
    int omitted;
  };
  const std::vector<FindingCase> cases = {
      {10'000, "L0: alpha\nL1: needle one\nL2: beta\nL3: gamma\nL4: delta\nL5: epsilon\nL6: needle two\nL7: zeta", 0},
      {29 + 34, "L0: alpha\nL1: needle one", 6},
      {29 + 34 - 1, "L0: alpha", 7},
      {1, "", 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(renderFinding(finding, c.budget),
              header + "Matching line locations: 1, 6\n" + c.shown + "\nContext lines omitted for response length: " +
                  std::to_string(c.omitted) + ". Use open(ref_id, lineno) at a matching location." + counts)
        << "budget " << c.budget;
  }

  fields.kind = WebResearchDocument::Kind::pdf;
  fields.pagesWithoutText = {3};
  const auto scanned = documentOf(std::move(fields));
  EXPECT_TRUE(renderFinding({"web_4", scanned, scanned.matches("needle", 30).value()}, 1)
                  .ends_with("not shown. No-match does not cover PDF pages without extractable text."));
}

}  // namespace
}  // namespace wayfern
