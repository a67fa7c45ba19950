#pragma once
// The steps the pointer page calls whose binding is a pointer move binding (move, wheel at a point, drag)
// take around their page operation: the page sessions of the target's connection, the document an
// approval binds, and, at execution, the approved binding present and rebuilt equal before the
// connection is acquired. None of them sends input.
#include <expected>
#include <memory>
#include <string_view>

#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/page_actions/entries/page_action_entry.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/frame/target_pages.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"

namespace browser_provider {

// The main-frame document of the target, read in a move session of its own (10 seconds).
std::expected<BrowserPageMainFrame, BrowserProgramFailure> readPointerSourceDocument(
    BrowserConnectionAcquiring& connections, const foundation::Clock& clock, const BrowserPageTarget& target);

using PointerMoveApprovalBuilder = BrowserProgramActionApprovalBuild (*)(const BrowserPagePointerMoveBinding&,
                                                                         const foundation::Json&, std::string_view);

// The approval of a pointer call: `decode` its arguments, `bind` the request to what the live page shows,
// `make` the request the user is asked.
template <class Decode, class Bind>
std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> preparePointerApproval(
    const PageActionApprovalCall& call, PointerMoveApprovalBuilder make, Decode&& decode, Bind&& bind) {
  auto request = decode(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  std::expected<BrowserPagePointerMoveBinding, BrowserProgramFailure> binding = bind(*request);
  if (!binding) return std::unexpected(std::move(binding.error()));
  auto built = make(*binding, call.arguments, call.programSubcallID);
  if (!built) return std::unexpected(std::move(built.error()));
  return std::optional(std::move(*built));
}

// What an approved pointer call hands to its operation once the frame's steps passed.
struct ApprovedPointerMoveCall {
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection;
  const BrowserProgramActionApprovalRequest* approval = nullptr;
  BrowserProgramInvocationContext* invocation = nullptr;
};

// How one pointer call checks its approval. `method` has no "browser." prefix.
struct PointerApprovalRule {
  std::string_view method;
  PointerMoveApprovalBuilder rebuild;
  // A binding without a wheel delta is no approval of this call.
  bool requiresDelta = false;
  // A rebuild that forms no request reads as an approval that does not fit the call; otherwise its
  // failure passes as it is.
  bool unbuiltIsInvalid = false;
};

// The approved binding present ("<method> approval binding missing"), the rule's rebuild on it and this
// call's arguments equal to the approved request ("<method> approval binding invalid"), then the
// connection of `target`.
std::expected<ApprovedPointerMoveCall, BrowserProgramFailure> approvePointerMoveCall(const BrowserOwnedCall& call,
                                                                                     const PointerApprovalRule& rule,
                                                                                     const BrowserPageTarget& target);

// An approved pointer call from its arguments to its result: `decode`, the steps above, then `operation`
// with the page sessions of the connection, the decoded request and what the steps gave.
template <class Decode, class Operation>
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> runApprovedPointerCall(const BrowserOwnedCall& call,
                                                                                     const PointerApprovalRule& rule,
                                                                                     Decode&& decode,
                                                                                     Operation&& operation) {
  auto request = decode(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  auto approved = approvePointerMoveCall(call, rule, request->target);
  if (!approved) return std::unexpected(std::move(approved.error()));
  BrokerPageSessionConnection pages(call.connections.brokerClient(), *approved->connection);
  return operation(pages, *request, *approved);
}

}  // namespace browser_provider
