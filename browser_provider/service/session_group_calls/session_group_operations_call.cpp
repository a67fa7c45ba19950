#include "browser_provider/service/session_group_calls/session_group_operations_call.hpp"

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "browser_provider/session_groups/operations/session_group_operations.hpp"

namespace browser_provider {

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> SessionGroupOperationsCall::execute(
    const BrowserOwnedCall& call) {
  const SessionGroupCallInputs inputs{
      .decodeTarget =
          [](const foundation::Json& arguments, const std::set<std::string, std::less<>>& furtherKeys) {
            return decodeConnectionTarget(arguments, furtherKeys);
          },
      .acquireConnection =
          [&call](const BrowserConnectionBrokerTarget& target) {
            return call.connections.acquireCachedConnection(target);
          },
      .broker = call.connections.brokerClient(),
  };
  return executeSessionGroups(call.arguments, inputs);
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
SessionGroupOperationsCall::prepareApproval(std::string_view, const BrowserProgramJSONValue&, std::string_view,
                                            BrowserProgramInvocationContext&, BrowserConnectionAcquiring&) {
  return std::nullopt;
}

}  // namespace browser_provider
