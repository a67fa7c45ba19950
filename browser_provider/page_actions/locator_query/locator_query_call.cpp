#include "browser_provider/page_actions/locator_query/locator_query_call.hpp"

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/locator/queries/locator_request_decoding.hpp"
#include "browser_provider/locator/queries/locator_request_evaluation.hpp"
#include "browser_provider/page_actions/frame/target_pages.hpp"

namespace browser_provider {

namespace {

constexpr std::string_view kLocatorQueryMethod = "browser.locator.execute";
constexpr std::string_view kDocumentExportMethod = "browser.page.exportGsuite";

}  // namespace

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> LocatorQueryCall::execute(const BrowserOwnedCall& call) {
  if (call.method == kDocumentExportMethod && documentExport_) return documentExport_->execute(call);
  if (call.method != kLocatorQueryMethod) {
    return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(call.method)));
  }
  auto request = decodeLocatorExecutionRequest(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  return withTargetPages(call.connections, request->target, [&](PageSessionConnection& pages) {
    return executeLocatorRequest(pages, *clock_, *request);
  });
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
LocatorQueryCall::prepareApproval(std::string_view method, const BrowserProgramJSONValue& arguments,
                                  std::string_view programSubcallID, BrowserProgramInvocationContext& invocation,
                                  BrowserConnectionAcquiring& connections) {
  if (method == kDocumentExportMethod && documentExport_) {
    return documentExport_->prepareApproval(method, arguments, programSubcallID, invocation, connections);
  }
  if (method != kLocatorQueryMethod) {
    return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(method)));
  }
  return std::nullopt;
}

}  // namespace browser_provider
