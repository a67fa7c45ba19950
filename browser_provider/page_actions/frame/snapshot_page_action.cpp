#include "browser_provider/page_actions/frame/snapshot_page_action.hpp"

#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"

namespace browser_provider {

std::expected<SnapshotElementLook, BrowserProgramFailure> lookUpSnapshotElement(const PageActionApprovalCall& call,
                                                                                const BrowserPageTarget& target,
                                                                                std::string_view snapshotID,
                                                                                std::string_view elementReference) {
  auto connection = acquireTargetConnection(call.connections, target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto element = call.invocation.resolveElementReference(snapshotID, elementReference, target);
  if (!element) return std::unexpected(std::move(element.error()));
  return SnapshotElementLook{std::move(*connection), std::move(*element)};
}

void addClockedPageAction(PageActionEntries& entries, std::string method, const PageActionServices& services,
                          ClockedPageActionExecutor execute, ClockedPageActionApprovalBuilder prepareApproval) {
  const auto clock = services.clock;
  entries.add(std::move(method),
              PageActionEntry{
                  .execute = [clock, execute](const BrowserOwnedCall& call) { return execute(*clock, call); },
                  .prepareApproval = [clock, prepareApproval](
                                         const PageActionApprovalCall& call) { return prepareApproval(*clock, call); },
                  .prepareFileResolution = {},
              });
}

}  // namespace browser_provider
