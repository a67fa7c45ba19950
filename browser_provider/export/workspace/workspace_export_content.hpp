#pragma once
// What crosses the page boundary in a workspace document export: the expression sent to the page, the
// strict reading of its answer, and the file content made of it. All of it is the page's word.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "browser_provider/export/workspace/document_export_format.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

inline constexpr std::size_t kWorkspaceExportMaximumBytes = 47'185'920;          // 45 MiB
inline constexpr std::size_t kWorkspaceExportMaximumBase64 = 62'914'560;         // its Base64 length
inline constexpr std::size_t kWorkspaceExportPageSliceBytes = 32'768;

// The page script called with {exportUrl, maximumBytes}.
std::expected<std::string, BrowserProgramFailure> workspaceExportExpression(std::string_view exportURL);

// The "base64" text of a Runtime.evaluate answer that resolved to {base64}; a rejection or any other shape
// is "Unable to export GSuite content for this tab".
std::expected<std::string, BrowserProgramFailure> parseWorkspaceExportResult(const foundation::Json& response);

// Canonical padded Base64 of 1 to 45 MiB only. Markdown is read as UTF-8, loses the image definitions
// that carry data URLs, and is trimmed; other formats are the bytes as they came.
std::expected<std::string, BrowserProgramFailure> decodeWorkspaceExport(std::string_view base64,
                                                                        BrowserGSuiteExportFormat format);

// The Markdown clean-up alone, in time linear in the text.
std::string withoutDataImageDefinitions(std::string_view markdown);

}  // namespace browser_provider
