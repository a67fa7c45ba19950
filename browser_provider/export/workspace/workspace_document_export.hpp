#pragma once
// The workspace document export of one tab: the tab's title read from the extension, the document
// downloaded by the page inside a prepared page session, its identity read before and after, then the
// content checked and written to the export directory once the session has ended.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "browser_provider/export/sites/browser_export_sites.hpp"
#include "browser_provider/export/workspace/document_export_format.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "platform/application_locations.hpp"

namespace browser_provider {

inline constexpr std::chrono::seconds kContentExportSessionTime{25};

// What an export needs beyond the tab: the sites it recognises and where its files go.
struct ContentExportPlaces {
  BrowserExportSites sites;
  platform::ApplicationLocations locations;
};

// tabs.get of the tab, without a time-out of its own: its "title" when it has one. An answer that is not
// this tab (id, a window id from 1 to 2^31-1) or whose title is no text is zurireviResponseInvalid.
std::expected<std::optional<std::string>, BrowserProgramFailure> readTabTitle(PageSessionConnection& connection,
                                                                             std::int64_t tabID);

// Inside the prepared session: the main frame, the document and format checks, the page's download, and
// the main frame again (documentChanged when it moved). The first reading and the Base64 text.
std::expected<std::pair<BrowserPageMainFrame, std::string>, BrowserProgramFailure> captureWorkspaceDocumentExport(
    CorvaneZurireviDebuggerPageSession& session, BrowserGSuiteExportFormat format, const BrowserExportSite& site);

// Runtime.evaluate of an export's page script in the page's own world, awaited, its value returned, silent
// and without a user gesture; the session's deadline bounds it.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> evaluateExportScript(
    CorvaneZurireviDebuggerPageSession& session, std::string expression);

// The whole export; the result object with its ten members.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> runWorkspaceDocumentExport(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    BrowserGSuiteExportFormat format, const ContentExportPlaces& places);

}  // namespace browser_provider
