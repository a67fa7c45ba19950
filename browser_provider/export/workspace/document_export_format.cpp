#include "browser_provider/export/workspace/document_export_format.hpp"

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

}  // namespace browser_provider
