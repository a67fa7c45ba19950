#include "browser_provider/page_actions/page_reload/page_reload_actions.hpp"

#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/frame/target_pages.hpp"
#include "browser_provider/page_actions/frame/snapshot_page_action.hpp"
#include "browser_provider/page_operations/reload/page_reload.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

constexpr std::string_view kMethod = "page.reload";

std::expected<std::optional<BrowserProgramActionApprovalRequest>, Failure> prepareReloadApproval(
    const foundation::Clock& clock, const PageActionApprovalCall& call) {
  auto target = decodeReloadArguments(call.arguments);
  if (!target) return std::unexpected(std::move(target.error()));
  auto source = withTargetPages(call.connections, *target, [&](PageSessionConnection& pages) {
    return prepareReloadSource(pages, clock, *target);
  });
  if (!source) return std::unexpected(std::move(source.error()));
  auto request = BrowserProgramActionApprovalRequest::makeReload(*target, *source, call.arguments,
                                                                 call.programSubcallID);
  if (!request) return std::unexpected(std::move(request.error()));
  return std::move(*request);
}

std::expected<BrowserProgramJSONValue, Failure> executeApprovedReload(const foundation::Clock& clock,
                                                                     const BrowserOwnedCall& call) {
  auto target = decodeReloadArguments(call.arguments);
  if (!target) return std::unexpected(std::move(target.error()));
  const BrowserProgramActionApprovalRequest* approved = call.approvedAction;
  if (approved == nullptr || approved->reloadSourceDocument() == nullptr) {
    return std::unexpected(pageActionViolation(std::string(kMethod) + " approval document binding missing"));
  }
  // The rebuilt request carries the decoded target, so a call for another tab fails here.
  auto rebuilt = BrowserProgramActionApprovalRequest::makeReload(*target, *approved->reloadSourceDocument(),
                                                                 call.arguments, approved->programSubcallID);
  if (auto same = requireRebuiltApproval(rebuilt, *approved, kMethod); !same) {
    return std::unexpected(std::move(same.error()));
  }
  auto connection = acquireTargetConnection(call.connections, *target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  if (call.invocation == nullptr) {
    return std::unexpected(pageActionViolation(std::string(kMethod) + " invocation context missing"));
  }
  BrokerPageSessionConnection pages(call.connections.brokerClient(), **connection);
  return reloadPage(pages, clock, *target, *approved, *call.invocation);
}

}  // namespace

std::expected<BrowserPageTarget, Failure> decodeReloadArguments(const BrowserProgramJSONValue& arguments) {
  const foundation::JsonObject* object = arguments.ifObject();
  if (object == nullptr || object->size() != 1 || !object->contains("target")) {
    return std::unexpected(pageActionViolation("browser.page.reload arguments invalid"));
  }
  return decodePageTarget(object->at("target"), kMethod);
}

void addPageReloadActions(PageActionEntries& entries, const PageActionServices& services) {
  addClockedPageAction(entries, "browser.page.reload", services, executeApprovedReload, prepareReloadApproval);
}

}  // namespace browser_provider
