#pragma once
// The download formats a workspace document offers, by the raw values a program names them with: the
// "format" argument, the export URL's "format" query value, the result's "format" and the file extension.
#include <optional>
#include <string_view>

namespace browser_provider {

// Raw values are the case names, except "md" for markdown.
enum class BrowserGSuiteExportFormat { pdf, markdown, xlsx, csv, docx, pptx };
std::string_view rawValue(BrowserGSuiteExportFormat format);
// Exactly one of the raw values, letter case included.
std::optional<BrowserGSuiteExportFormat> gsuiteExportFormatFromRawValue(std::string_view text);

}  // namespace browser_provider
