#pragma once
// The operation digest of an approval: SHA-256, in lowercase hex, of the canonical JSON text of
// {"method", "arguments", and the family's members}. The same writer encodes the request approved and
// the request rebuilt at execution, so equal inputs always give the same digest.
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

struct ApprovalDigestMember {
  std::string_view key;
  const foundation::Json& value;
};

// Fails only for a number JSON cannot write (a NaN or an infinity), which no decoded call or binding holds:
// workerProtocolViolation, as for any malformed call.
std::expected<std::string, BrowserProgramFailure> approvalOperationDigest(
    std::string_view method, const foundation::Json& arguments, std::initializer_list<ApprovalDigestMember> members);

// Everything of a request but its digest.
struct ApprovalRequestParts {
  std::string_view method;
  std::string_view programSubcallID;
  BrowserPageTarget target;
  BrowserProgramActionApprovalBinding binding;
  std::string message;
  BrowserProgramJSONValue presentation;
  bool requiresConfirmation = false;
};

// The request, its digest over the call's argument and `members`.
BrowserProgramActionApprovalBuild digestedApprovalRequest(ApprovalRequestParts parts, const foundation::Json& argument,
                                                          std::initializer_list<ApprovalDigestMember> members);

// The same with the members of most families: the program's call identifier and the binding's rendering
// under `bindingMember`.
BrowserProgramActionApprovalBuild boundApprovalRequest(ApprovalRequestParts parts, const foundation::Json& argument,
                                                       std::string_view bindingMember, const foundation::Json& rendering);

}  // namespace browser_provider
