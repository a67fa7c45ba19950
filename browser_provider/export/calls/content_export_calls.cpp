#include "browser_provider/export/calls/content_export_calls.hpp"

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/export/transcript/transcript_export.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {

namespace {

// `body` on the page sessions of the target's cached connection.
template <class Body>
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> onTargetPages(BrowserConnectionAcquiring& connections,
                                                                            const BrowserPageTarget& target,
                                                                            Body&& body) {
  auto connection = connections.acquireCachedConnection({target.browserInstanceID, target.connectionID});
  if (!connection) return std::unexpected(std::move(connection.error()));
  BrokerPageSessionConnection pages(connections.brokerClient(), **connection);
  return body(static_cast<PageSessionConnection&>(pages));
}

}  // namespace

std::expected<std::pair<BrowserPageTarget, BrowserGSuiteExportFormat>, BrowserProgramFailure>
decodeWorkspaceExportArguments(const BrowserProgramJSONValue& arguments) {
  const auto* members = arguments.ifObject();
  const auto* target = members != nullptr ? arguments.find("target") : nullptr;
  const auto* formatText = members != nullptr ? arguments.findString("format") : nullptr;
  const auto format = formatText != nullptr ? gsuiteExportFormatFromRawValue(*formatText) : std::nullopt;
  if (members == nullptr || members->size() != 2 || target == nullptr || !format) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation("page.exportGsuite arguments invalid"));
  }
  auto page = decodePageTarget(*target, "page.exportGsuite");
  if (!page) return std::unexpected(std::move(page.error()));
  return std::pair{std::move(*page), *format};
}

std::expected<BrowserPageTarget, BrowserProgramFailure> decodeTranscriptExportArguments(
    const BrowserProgramJSONValue& arguments) {
  const auto* members = arguments.ifObject();
  const auto* target = members != nullptr ? arguments.find("target") : nullptr;
  if (members == nullptr || members->size() != 1 || target == nullptr) {
    return std::unexpected(
        BrowserProgramFailure::workerProtocolViolation("page.exportYouTubeTranscript arguments invalid"));
  }
  return decodePageTarget(*target, "page.exportYouTubeTranscript");
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> ContentExportCalls::execute(
    const BrowserOwnedCall& call) {
  if (call.method == kWorkspaceExportMethod) {
    auto decoded = decodeWorkspaceExportArguments(call.arguments);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    const auto& [target, format] = *decoded;
    return onTargetPages(call.connections, target, [&](PageSessionConnection& pages) {
      return runWorkspaceDocumentExport(pages, *clock_, target, format, places_);
    });
  }
  if (call.method == kTranscriptExportMethod) {
    auto target = decodeTranscriptExportArguments(call.arguments);
    if (!target) return std::unexpected(std::move(target.error()));
    return onTargetPages(call.connections, *target, [&](PageSessionConnection& pages) {
      return runTranscriptExport(pages, *clock_, *target, places_);
    });
  }
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(call.method)));
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
ContentExportCalls::prepareApproval(std::string_view method, const BrowserProgramJSONValue&, std::string_view,
                                    BrowserProgramInvocationContext&, BrowserConnectionAcquiring&) {
  if (method != kWorkspaceExportMethod && method != kTranscriptExportMethod) {
    return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(method)));
  }
  return std::nullopt;
}

}  // namespace browser_provider
