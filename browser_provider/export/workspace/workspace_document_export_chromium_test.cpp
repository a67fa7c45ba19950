// The workspace document export on chromium against the fixture documents site over HTTPS: each format's
// private file, the refusals made before any download, the size limit, and a page that moves meanwhile.
#include <gtest/gtest.h>

#include "browser_provider/export/testing/export_page_bed.hpp"
#include "browser_provider/export/testing/export_test_values.hpp"
#include "browser_provider/export/workspace/browser_workspace_document.hpp"
#include "browser_provider/export/workspace/workspace_document_export.hpp"

namespace browser_provider {
namespace {

using Format = BrowserGSuiteExportFormat;
using testing::fileText;
using testing::kExportDocumentsHost;

class WorkspaceDocumentExportChromium : public testing::ExportPageBed {
 protected:
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> exportAs(Format format) {
    return runWorkspaceDocumentExport(*pages_, clock_, target(), format, places());
  }
  // The downloads of exports the site has answered so far, over the whole suite.
  static std::size_t exportRequests() {
    return static_cast<std::size_t>(std::ranges::count_if(site_->requestedTargets(), [](const std::string& target) {
      return target.find("/export") != std::string::npos;
    }));
  }
};

TEST_F(WorkspaceDocumentExportChromium, WritesEachFormatAsAPrivateFileTheResultDescribes) {
  const auto fixtures = std::filesystem::path(foundation::testing::buildPath("STAND_IN_FIXTURE_PAGES"));
  struct Case {
    const char* page;
    Format format;
    const char* baseName;
    const char* title;
  };
  const Case cases[] = {
      {"/document/d/DOC1/edit#heading=h.x", Format::pdf, "Plan - Budget", "Plan - Budget - Fixture Docs"},
      {"/document/d/DOC1/edit?tab=t.0", Format::markdown, "Plan - Budget", "Plan - Budget - Fixture Docs"},
      {"/spreadsheets/d/SHEET1/edit", Format::csv, "Budget_ Q3_", "Budget: Q3? - Fixture Sheets"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const auto url = site_->url(kExportDocumentsHost, c.page);
    openTab(url);
    auto result = exportAs(c.format);
    ASSERT_TRUE(result) << result.error().code();
    const auto path = std::filesystem::path(*result->findString("path"));
    EXPECT_EQ(path.parent_path(), exports());
    EXPECT_TRUE(path.filename().string().starts_with(std::string(c.baseName) + "-"));
    EXPECT_TRUE(path.filename().string().ends_with("." + std::string(rawValue(c.format))));
    EXPECT_EQ(testing::fileMode(path), 0600u);
    EXPECT_EQ(testing::fileMode(exports()), 0700u);
    const auto content = fileText(path);
    EXPECT_EQ(*result->find("bytes"), foundation::Json(static_cast<std::int64_t>(std::filesystem::file_size(path))));
    EXPECT_EQ(*result, (foundation::Json(foundation::JsonObject{
                           {"status", "succeeded"},
                           {"target", target().jsonValue()},
                           {"format", std::string(rawValue(c.format))},
                           {"path", path.string()},
                           {"bytes", static_cast<std::int64_t>(content.size())},
                           {"document", foundation::JsonObject{{"url", url}, {"title", c.title}}},
                           {"contentTrust", "untrustedBrowserContent"},
                           {"uncertainty", foundation::JsonArray{}},
                           {"availableNextSteps", foundation::JsonArray{}},
                           {"decisionRequired", false},
                       })));
    if (c.format == Format::markdown) {
      EXPECT_EQ(content.find("data:"), std::string::npos) << content;
      EXPECT_EQ(content,
                "# Plan\n\nIntro paragraph.\nBudget line with [a link][site].\n\n"
                "[site]: <https://example.invalid/budget>");
    } else {
      EXPECT_EQ(content,
                fileText(fixtures / (c.format == Format::pdf ? "export_document.pdf" : "export_spreadsheet.csv")));
    }
  }
  // The downloads the page made: the export path, the format first, the tab item and no fragment on the wire.
  const auto requested = site_->requestedTargets();
  EXPECT_NE(std::ranges::find(requested, "/document/d/DOC1/export?format=pdf"), requested.end());
  EXPECT_NE(std::ranges::find(requested, "/document/d/DOC1/export?format=md&tab=t.0"), requested.end());
  EXPECT_NE(std::ranges::find(requested, "/spreadsheets/d/SHEET1/export?format=csv"), requested.end());
  EXPECT_EQ(pages_->tabReads.size(), 1u);
  EXPECT_FALSE(pages_->tabReads.front().contains("timeoutMs"));
}

TEST_F(WorkspaceDocumentExportChromium, RefusesAFormatTheKindLacksAndAnotherPageBeforeAnyDownload) {
  const auto downloads = exportRequests();
  openTab(site_->url(kExportDocumentsHost, "/document/d/DOC2/edit"));
  EXPECT_EQ(exportAs(Format::csv),
            std::unexpected(workspaceExportFailure("GSuite export type is not supported for this tab")));
  openTab(site_->url(testing::kExportVideoHost, "/document/d/DOC2/edit"));
  EXPECT_EQ(exportAs(Format::pdf), std::unexpected(workspaceExportFailure("Tab is not a Google Workspace document")));
  EXPECT_EQ(exportRequests(), downloads);
  EXPECT_EQ(exportCount(), 0u);
}

TEST_F(WorkspaceDocumentExportChromium, ADownloadOverTheLimitFailsAndLeavesNoFile) {
  const auto downloads = exportRequests();
  openTab(site_->url(kExportDocumentsHost, "/document/d/oversized/edit"));
  EXPECT_EQ(exportAs(Format::pdf),
            std::unexpected(workspaceExportFailure("Unable to export GSuite content for this tab")));
  EXPECT_EQ(exportRequests(), downloads + 1);
  EXPECT_EQ(exportCount(), 0u);
}

TEST_F(WorkspaceDocumentExportChromium, APageThatMovesDuringTheDownloadIsAChangedDocumentAndLeavesNoFile) {
  openTab(site_->url(kExportDocumentsHost, "/document/d/DOC3/edit"));
  // The page's own fetch, which the export uses, moves the page once the download is answered.
  evaluateInPage(
      "const pageFetch = window.fetch; window.fetch = async (...a) => { const r = await pageFetch(...a);"
      " history.pushState({}, '', '/document/d/DOC3/edit?moved'); return r; }; true");
  EXPECT_EQ(exportAs(Format::pdf), std::unexpected(BrowserProgramFailure::documentChanged()));
  EXPECT_EQ(exportCount(), 0u);
}

}  // namespace
}  // namespace browser_provider
