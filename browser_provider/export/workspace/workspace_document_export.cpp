#include "browser_provider/export/workspace/workspace_document_export.hpp"

#include <limits>

#include "browser_provider/export/files/export_file_names.hpp"
#include "browser_provider/export/files/export_file_writer.hpp"
#include "browser_provider/export/workspace/browser_workspace_document.hpp"
#include "browser_provider/export/workspace/workspace_export_content.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

const ExportFileMessages& workspaceFileMessages() {
  static const ExportFileMessages messages{std::string(kWorkspaceExportComponent),
                                           "Unable to prepare GSuite export directory",
                                           "Unable to create exported content on disk",
                                           "Unable to write exported content to disk",
                                           "Unable to persist exported content to disk"};
  return messages;
}

bool isWindowID(const Json* value) {
  const auto id = value != nullptr ? integerValue(*value) : std::nullopt;
  return id && *id >= 1 && *id <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::expected<std::optional<std::string>, BrowserProgramFailure> readTabTitle(PageSessionConnection& connection,
                                                                             std::int64_t tabID) {
  auto answer = connection.call(JsonObject{{"namespace", "tabs"},
                                           {"method", "get"},
                                           {"arguments", JsonArray{tabID}},
                                           {"resultContract", "required"},
                                           {"interruptMethods", JsonArray{}},
                                           {"preserveConnectionOnResponseSilence", false}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  const auto* members = answer->ifObject();
  const auto* id = members != nullptr ? answer->find("id") : nullptr;
  const auto* title = members != nullptr ? answer->find("title") : nullptr;
  if (members == nullptr || members->empty() || id == nullptr || integerValue(*id) != tabID ||
      !isWindowID(answer->find("windowId")) || (title != nullptr && title->ifString() == nullptr)) {
    return std::unexpected(
        BrowserProgramFailure::zurireviResponseInvalid("tabs.get", "tab-identity-or-title-invalid"));
  }
  return title != nullptr ? std::optional(*title->ifString()) : std::nullopt;
}

std::expected<std::pair<BrowserPageMainFrame, std::string>, BrowserProgramFailure> captureWorkspaceDocumentExport(
    CorvaneZurireviDebuggerPageSession& session, BrowserGSuiteExportFormat format, const BrowserExportSite& site) {
  auto before = fetchFrameTree(session);
  if (!before) return std::unexpected(std::move(before.error()));
  auto document = BrowserWorkspaceDocument::parse(before->url, site);
  if (!document) return std::unexpected(std::move(document.error()));
  if (!document->offers(format)) {
    return std::unexpected(workspaceExportFailure("GSuite export type is not supported for this tab"));
  }
  auto url = document->exportURL(format, site);
  if (!url) return std::unexpected(std::move(url.error()));
  auto expression = workspaceExportExpression(*url);
  if (!expression) return std::unexpected(std::move(expression.error()));
  auto response = evaluateExportScript(session, std::move(*expression));
  if (!response) return std::unexpected(std::move(response.error()));
  auto base64 = parseWorkspaceExportResult(*response);
  if (!base64) return std::unexpected(std::move(base64.error()));
  auto after = fetchFrameTree(session);
  if (!after) return std::unexpected(std::move(after.error()));
  if (*after != *before) return std::unexpected(BrowserProgramFailure::documentChanged());
  return std::pair{std::move(*before), std::move(*base64)};
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> evaluateExportScript(
    CorvaneZurireviDebuggerPageSession& session, std::string expression) {
  return session.sendCommand("Runtime.evaluate", JsonObject{{"expression", std::move(expression)},
                                                            {"returnByValue", true},
                                                            {"awaitPromise", true},
                                                            {"includeCommandLineAPI", false},
                                                            {"silent", true},
                                                            {"userGesture", false}});
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> runWorkspaceDocumentExport(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    BrowserGSuiteExportFormat format, const ContentExportPlaces& places) {
  auto title = readTabTitle(connection, target.tabID);
  if (!title) return std::unexpected(std::move(title.error()));
  CorvaneZurireviDebuggerPageSession session(connection, clock, target, CorvaneZurireviPageOperation::contentExport,
                                             clock.now() + kContentExportSessionTime);
  auto captured = runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& prepared) {
    return captureWorkspaceDocumentExport(prepared, format, places.sites.documents);
  });
  if (!captured) return std::unexpected(std::move(captured.error()));
  auto content = decodeWorkspaceExport(captured->second, format);
  if (!content) return std::unexpected(std::move(content.error()));
  if (content->empty()) {
    return std::unexpected(workspaceExportFailure("Unable to export GSuite content for this tab"));
  }
  auto path = writeExportFile(places.locations, *content, exportFileBaseName(*title, places.sites.documentsTitleSuffix),
                              rawValue(format), workspaceFileMessages());
  if (!path) return std::unexpected(std::move(path.error()));
  return BrowserProgramJSONValue(JsonObject{
      {"status", "succeeded"},
      {"target", target.jsonValue()},
      {"format", std::string(rawValue(format))},
      {"path", path->string()},
      {"bytes", static_cast<std::int64_t>(content->size())},
      {"document", JsonObject{{"url", captured->first.url}, {"title", title->value_or("")}}},
      {"contentTrust", "untrustedBrowserContent"},
      {"uncertainty", JsonArray{}},
      {"availableNextSteps", JsonArray{}},
      {"decisionRequired", false},
  });
}

}  // namespace browser_provider
