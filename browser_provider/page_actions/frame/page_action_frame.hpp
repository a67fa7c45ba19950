#pragma once
// The steps every approved page call takes before its executor: the approved
// binding of the method's family is present, rebuilding the request from it and
// this call's arguments gives the approved request again, and the target's
// connection is acquired. They send nothing to the page.
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider {

// The dispatch's own refusals: workerProtocolViolation with the message as the
// only payload.
BrowserProgramFailure pageActionViolation(std::string message);

// The approved request's binding of the method's family; "<method> approval
// binding missing" when there is no approved request or it carries another
// family's binding. `method` has no "browser." prefix.
template <class Binding>
std::expected<const Binding *, BrowserProgramFailure> requireApprovedBinding(
    const BrowserProgramActionApprovalRequest *approved,
    const Binding *(BrowserProgramActionApprovalRequest::*binding)() const, std::string_view method) {
  const Binding *found = approved != nullptr ? (approved->*binding)() : nullptr;
  if (found == nullptr) return std::unexpected(pageActionViolation(std::string(method) + " approval binding missing"));
  return found;
}

// The request rebuilt from the approved binding equals the approved one in
// every field; else
// "<method> approval binding invalid". A failure of the rebuild itself passes
// through.
std::expected<void, BrowserProgramFailure> requireRebuiltApproval(const BrowserProgramActionApprovalBuild &rebuilt,
                                                                  const BrowserProgramActionApprovalRequest &approved,
                                                                  std::string_view method);

// The cached connection of the target's browser instance and connection.
std::expected<std::shared_ptr<CorvaneZurireviBrowserConnection>, BrowserProgramFailure> acquireTargetConnection(
    BrowserConnectionAcquiring &connections, const BrowserPageTarget &target);

}  // namespace browser_provider
