#include "browser_provider/approvals/action_approval/approval_operation_digest.hpp"

#include <algorithm>
#include <vector>

#include "browser_provider/approvals/action_approval/approval_text.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

constexpr std::string_view kDigestInputInvalid = "approval digest input holds a number that JSON cannot write";

}  // namespace

std::expected<std::string, BrowserProgramFailure> approvalOperationDigest(
    std::string_view method, const foundation::Json& arguments, std::initializer_list<ApprovalDigestMember> members) {
  const foundation::Json methodValue(method);
  const ApprovalDigestMember common[] = {{"arguments", arguments}, {"method", methodValue}};
  std::vector<const ApprovalDigestMember*> sorted;
  for (const auto& member : common) sorted.push_back(&member);
  for (const auto& member : members) sorted.push_back(&member);
  std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->key < b->key; });
  std::vector<foundation::JsonMemberReference> object;
  object.reserve(sorted.size());
  for (const auto* member : sorted) object.push_back({member->key, member->value});
  // Hashed as it is written, so neither the text (a fill's value twice) nor a tree holding the program's
  // argument value (up to a worker frame) is ever made whole.
  foundation::Sha256 digest;
  if (!foundation::writeJsonMembers(object, [&digest](std::string_view piece) { digest.update(piece); })) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation(std::string(kDigestInputInvalid)));
  }
  return sha256HexDigestString(digest.finish());
}

BrowserProgramActionApprovalBuild digestedApprovalRequest(ApprovalRequestParts parts, const foundation::Json& argument,
                                                          std::initializer_list<ApprovalDigestMember> members) {
  auto digest = approvalOperationDigest(parts.method, argument, members);
  if (!digest) return std::unexpected(std::move(digest.error()));
  return BrowserProgramActionApprovalRequest{
      .method = std::string(parts.method),
      .programSubcallID = std::string(parts.programSubcallID),
      .target = std::move(parts.target),
      .binding = std::move(parts.binding),
      .requiresConfirmation = parts.requiresConfirmation,
      .operationDigest = std::move(*digest),
      .message = std::move(parts.message),
      .presentation = std::move(parts.presentation),
  };
}

BrowserProgramActionApprovalBuild boundApprovalRequest(ApprovalRequestParts parts, const foundation::Json& argument,
                                                       std::string_view bindingMember,
                                                       const foundation::Json& rendering) {
  const foundation::Json call(parts.programSubcallID);
  return digestedApprovalRequest(std::move(parts), argument, {{"programSubcallId", call}, {bindingMember, rendering}});
}

}  // namespace browser_provider
