#include "browser_provider/document_export/browser_workspace_document_export.hpp"

#include "foundation/json/string_enum.hpp"

namespace browser_provider {

namespace {

constexpr foundation::StringEnumTable<BrowserGSuiteExportFormat, 6> kFormats{{
    {BrowserGSuiteExportFormat::pdf, "pdf"},
    {BrowserGSuiteExportFormat::markdown, "md"},
    {BrowserGSuiteExportFormat::xlsx, "xlsx"},
    {BrowserGSuiteExportFormat::csv, "csv"},
    {BrowserGSuiteExportFormat::docx, "docx"},
    {BrowserGSuiteExportFormat::pptx, "pptx"},
}};

}  // namespace

std::string_view rawValue(BrowserGSuiteExportFormat format) { return foundation::enumToString(kFormats, format); }

std::optional<BrowserGSuiteExportFormat> gsuiteExportFormatFromRawValue(std::string_view text) {
  return foundation::enumFromString(kFormats, text);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> UnbuiltBrowserWorkspaceDocumentExport::exportDocument(
    const std::shared_ptr<CorvaneZurireviBrowserConnection>&, const BrowserPageTarget&, BrowserGSuiteExportFormat) {
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable("browser.page.exportGsuite"));
}

}  // namespace browser_provider
