#pragma once
// The export of a workspace document (a text document, presentation or spreadsheet open in a tab) in a file
// format, as the browser call that asks for it reaches the page snapshots: the format names and the one
// operation, with the implementation the provider has until the export itself is built.
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// Raw values are the case names, except "md" for markdown.
enum class BrowserGSuiteExportFormat { pdf, markdown, xlsx, csv, docx, pptx };
std::string_view rawValue(BrowserGSuiteExportFormat format);
// Exactly one of the raw values, letter case included.
std::optional<BrowserGSuiteExportFormat> gsuiteExportFormatFromRawValue(std::string_view text);

class BrowserWorkspaceDocumentExport {
 public:
  virtual ~BrowserWorkspaceDocumentExport() = default;
  // The export's result object for the document `target` shows.
  virtual std::expected<BrowserProgramJSONValue, BrowserProgramFailure> exportDocument(
      const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection, const BrowserPageTarget& target,
      BrowserGSuiteExportFormat format) = 0;
};

// Without the export: fails with browserMethodUnavailable naming the call, having sent nothing.
class UnbuiltBrowserWorkspaceDocumentExport final : public BrowserWorkspaceDocumentExport {
 public:
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> exportDocument(
      const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection, const BrowserPageTarget& target,
      BrowserGSuiteExportFormat format) override;
};

}  // namespace browser_provider
