#pragma once
// The entry of "browser.page.exportGsuite": its arguments checked, the tab's live connection found, and the
// workspace document export started with them; nothing reaches the tab before all of that has passed.
#include <expected>

#include "browser_provider/document_export/browser_workspace_document_export.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider {

// {"target", "format"} exactly, the format one of the raw values; else workerProtocolViolation
// "page.exportGsuite arguments invalid". Target and connection failures pass as they come, and so does the
// export's outcome.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> decodeWorkspaceExportCall(
    const BrowserProgramJSONValue& arguments, BrowserConnectionAcquiring& connections,
    BrowserWorkspaceDocumentExport& documentExport);

}  // namespace browser_provider
