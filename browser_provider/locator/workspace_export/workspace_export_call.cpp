#include "browser_provider/locator/workspace_export/workspace_export_call.hpp"

#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> decodeWorkspaceExportCall(
    const BrowserProgramJSONValue& arguments, BrowserConnectionAcquiring& connections,
    BrowserWorkspaceDocumentExport& documentExport) {
  const auto* members = arguments.ifObject();
  const auto* target = members != nullptr ? arguments.find("target") : nullptr;
  const auto* formatText = members != nullptr ? arguments.findString("format") : nullptr;
  const auto format = formatText != nullptr ? gsuiteExportFormatFromRawValue(*formatText) : std::nullopt;
  if (members == nullptr || members->size() != 2 || target == nullptr || !format) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation("page.exportGsuite arguments invalid"));
  }
  auto page = decodePageTarget(*target, "page.exportGsuite");
  if (!page) return std::unexpected(std::move(page.error()));
  auto connection = connections.acquireCachedConnection({page->browserInstanceID, page->connectionID});
  if (!connection) return std::unexpected(std::move(connection.error()));
  return documentExport.exportDocument(*connection, *page, *format);
}

}  // namespace browser_provider
