#pragma once
// The workspace document a tab's main-frame URL names, and the URL its download in a format has.
#include <expected>
#include <string>
#include <string_view>

#include "browser_provider/export/sites/browser_export_sites.hpp"
#include "browser_provider/export/workspace/document_export_format.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

inline constexpr std::string_view kWorkspaceExportComponent = "browser.page.exportGsuite";

BrowserProgramFailure workspaceExportFailure(std::string_view message);

struct BrowserWorkspaceDocument {
  // The raw value is the first segment of the document's path and of its export path.
  enum class Kind { document, presentation, spreadsheets };

  Kind kind = Kind::document;
  std::string documentID;  // as in the percent-encoded path, not decoded
  std::string source;      // the tab's URL, for its "tab" query item and its fragment

  // An https URL of the documents site (host without case, the site's port) whose path is
  // /<kind>/.../d/<id>/..., not ending in "pub"; else "Tab is not a Google Workspace document".
  static std::expected<BrowserWorkspaceDocument, BrowserProgramFailure> parse(std::string_view url,
                                                                              const BrowserExportSite& site);

  // Whether the kind offers the format: pdf for every kind, md and docx for documents, pptx for
  // presentations, xlsx and csv for spreadsheets.
  bool offers(BrowserGSuiteExportFormat format) const;

  // https://<site>/<kind>/d/<id>/export?format=<raw>[&<first tab item>][#<fragment>].
  std::expected<std::string, BrowserProgramFailure> exportURL(BrowserGSuiteExportFormat format,
                                                              const BrowserExportSite& site) const;
};

std::string_view rawValue(BrowserWorkspaceDocument::Kind kind);

}  // namespace browser_provider
