// The workspace document a tab URL names, the formats its kind offers and the URL of its download.
#include "browser_provider/export/workspace/browser_workspace_document.hpp"

#include <gtest/gtest.h>

#include "browser_provider/export/files/export_file_names.hpp"

namespace browser_provider {
namespace {

using Kind = BrowserWorkspaceDocument::Kind;
using Format = BrowserGSuiteExportFormat;

const BrowserExportSite kSite{"docs.example.test", std::nullopt};

TEST(WorkspaceDocument, RecognisesOnlyDocumentPathsOfTheSiteOverHttps) {
  struct Case {
    const char* url;
    std::optional<Kind> kind;
    std::string id;
  };
  const Case cases[] = {
      {"https://docs.example.test/document/d/ID/edit", Kind::document, "ID"},
      {"https://DOCS.Example.test/spreadsheets/u/1/d/S%2Fx/edit#gid=0", Kind::spreadsheets, "S%2Fx"},
      {"HTTPS://docs.example.test/presentation/d/P/", Kind::presentation, "P"},
      {"https://docs.example.test//document//d//ID2", Kind::document, "ID2"},
      {"https://docs.example.test/document/d/ID/d/other", Kind::document, "ID"},
      {"https://docs.example.test/document/d/e/ID/pub", std::nullopt, ""},
      {"https://docs.example.test/document/d", std::nullopt, ""},
      {"https://docs.example.test/document/x/ID", std::nullopt, ""},
      {"https://docs.example.test/forms/d/ID/edit", std::nullopt, ""},
      {"http://docs.example.test/document/d/ID/edit", std::nullopt, ""},
      {"https://other.example.test/document/d/ID/edit", std::nullopt, ""},
      {"https://docs.example.test:8443/document/d/ID/edit", std::nullopt, ""},
      {"not a url", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto parsed = BrowserWorkspaceDocument::parse(c.url, kSite);
    if (!c.kind) {
      EXPECT_EQ(parsed, std::unexpected(workspaceExportFailure("Tab is not a Google Workspace document")));
      continue;
    }
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, *c.kind);
    EXPECT_EQ(parsed->documentID, c.id);
  }
  // A site that was never configured recognises nothing.
  EXPECT_FALSE(BrowserWorkspaceDocument::parse("https://docs.example.test/document/d/ID/edit", {}));
}

TEST(WorkspaceDocument, OffersEachKindsFormatsOnly) {
  const std::pair<Kind, std::vector<Format>> offered[] = {
      {Kind::document, {Format::pdf, Format::markdown, Format::docx}},
      {Kind::presentation, {Format::pdf, Format::pptx}},
      {Kind::spreadsheets, {Format::pdf, Format::xlsx, Format::csv}},
  };
  for (const auto& [kind, formats] : offered) {
    for (const auto format : {Format::pdf, Format::markdown, Format::xlsx, Format::csv, Format::docx, Format::pptx}) {
      const BrowserWorkspaceDocument document{kind, "ID", ""};
      EXPECT_EQ(document.offers(format), std::ranges::find(formats, format) != formats.end())
          << rawValue(kind) << " " << rawValue(format);
    }
  }
}

TEST(WorkspaceDocument, ExportURLKeepsTheFirstTabItemAndTheFragment) {
  struct Case {
    const char* tab;
    Format format;
    const char* expected;
  };
  const Case cases[] = {
      {"https://docs.example.test/document/d/ID/edit#heading=h.x", Format::pdf,
       "https://docs.example.test/document/d/ID/export?format=pdf#heading=h.x"},
      {"https://docs.example.test/document/d/ID/edit?usp=x&tab=t.0&tab=t.1#heading=h.x", Format::markdown,
       "https://docs.example.test/document/d/ID/export?format=md&tab=t.0#heading=h.x"},
      {"https://docs.example.test/spreadsheets/u/0/d/S%2Dx/edit?t%61b=a%20b", Format::csv,
       "https://docs.example.test/spreadsheets/d/S%2Dx/export?format=csv&t%61b=a%20b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    const auto document = BrowserWorkspaceDocument::parse(c.tab, kSite);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->exportURL(c.format, kSite), c.expected);
  }
  // The site's port, where tests give one, is the export's too.
  const BrowserExportSite tested{"docs.example.test", 8443};
  const auto document = BrowserWorkspaceDocument::parse("https://docs.example.test:8443/document/d/ID/edit", tested);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->exportURL(Format::pdf, tested), "https://docs.example.test:8443/document/d/ID/export?format=pdf");
}

TEST(WorkspaceDocument, TheShippedProviderServesTheGoogleWorkspaceDocumentsSite) {
  const auto sites = BrowserExportSites::production();
  const auto document = BrowserWorkspaceDocument::parse("https://Docs.Google.com/document/d/1aB_c-D/edit?tab=t.0",
                                                        sites.documents);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->exportURL(Format::docx, sites.documents),
            "https://docs.google.com/document/d/1aB_c-D/export?format=docx&tab=t.0");
  for (const auto* other : {"https://drive.google.com/document/d/ID/edit",
                            "https://docs.google.com:444/document/d/ID/edit",
                            "http://docs.google.com/document/d/ID/edit"}) {
    EXPECT_FALSE(BrowserWorkspaceDocument::parse(other, sites.documents)) << other;
  }
  EXPECT_EQ(exportFileBaseName("Plan - Budget - Google Sheets", sites.documentsTitleSuffix), "Plan - Budget");
}

}  // namespace
}  // namespace browser_provider
