#include "browser_provider/service/session_group_calls/session_group_storage_call.hpp"

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Keys = std::set<std::string, std::less<>>;

std::unexpected<BrowserProgramFailure> storageCallViolation(std::string message) {
  return std::unexpected(BrowserProgramFailure::workerProtocolViolation(std::move(message)));
}

// The keys either operation may carry besides the target: a load carrying a save's key is told apart
// from a stray key, which the target's decoder refuses.
const Keys kStorageKeys{"operation", "expectedRevision", "record"};

bool hasExactlyStorageKeys(const JsonObject& arguments, const Keys& further) {
  if (arguments.size() != further.size() + 2) return false;
  for (const auto& key : further) {
    if (!arguments.contains(key)) return false;
  }
  return arguments.contains("browserInstanceId") && arguments.contains("connectionId");
}

}  // namespace

SessionGroupStorageCall::SessionGroupStorageCall(std::shared_ptr<BrowserSessionGroupStorage> storage)
    : storage_(std::move(storage)) {}

std::shared_ptr<BrowserSessionGroupStorage> SessionGroupStorageCall::storageFromEnvironment(
    const platform::Environment& environment) {
  std::map<std::string, std::string, std::less<>> variables;
  for (const std::string_view name :
       {kSessionGroupStorageVariable, kDevelopmentSessionGroupStorageVariable, kSessionGroupDirectoryVariable}) {
    if (auto value = environment.value(name)) variables.emplace(name, std::move(*value));
  }
  return std::make_shared<BrowserSessionGroupStorage>(BrowserSessionGroupStorage::configuredDirectory(variables));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> SessionGroupStorageCall::execute(
    const BrowserOwnedCall& call) {
  const JsonObject* arguments = call.arguments.ifObject();
  const std::string* operation = arguments != nullptr ? foundation::findString(*arguments, "operation") : nullptr;
  if (arguments == nullptr || arguments->empty() || operation == nullptr ||
      (*operation != "load" && *operation != "save")) {
    return storageCallViolation("sessionGroupStorage operation invalid");
  }
  const bool saving = *operation == "save";
  auto target = decodeConnectionTarget(call.arguments, kStorageKeys);
  if (!target) return std::unexpected(std::move(target.error()));
  if (!hasExactlyStorageKeys(*arguments, saving ? kStorageKeys : Keys{"operation"})) {
    return storageCallViolation("sessionGroupStorage fields invalid");
  }
  std::optional<Json> expectedRevision;
  std::optional<Json> record;
  if (saving) {
    expectedRevision = arguments->at("expectedRevision");
    const std::string* revision = expectedRevision->ifString();
    if (!expectedRevision->isNull() && (revision == nullptr || revision->empty())) {
      return storageCallViolation("sessionGroupStorage fields invalid");
    }
    record = arguments->at("record");
  }
  // Only a live connection's programs keep records; the connection itself is not used further.
  if (auto connection = call.connections.acquireCachedConnection(*target); !connection) {
    return std::unexpected(std::move(connection.error()));
  }
  if (call.invocation == nullptr) return storageCallViolation("sessionGroupStorage needs the tool call's context");
  const std::vector<std::string> key{target->browserInstanceID, target->connectionID,
                                     call.invocation->toolCallContext().browserSessionID.rawValue()};
  auto stored = storage_->perform(key, *operation, expectedRevision, record);
  if (!stored) {
    return BrowserProgramJSONValue(
        JsonObject{{"status", "failed"}, {"persistence", stored.error().evidenceJSON()}, {"decisionRequired", true}});
  }
  JsonObject& result = *stored->ifObject();
  result.insert_or_assign("status", "succeeded");
  result.insert_or_assign("decisionRequired", false);
  return std::move(*stored);
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
SessionGroupStorageCall::prepareApproval(std::string_view, const BrowserProgramJSONValue&, std::string_view,
                                         BrowserProgramInvocationContext&, BrowserConnectionAcquiring&) {
  return std::nullopt;
}

}  // namespace browser_provider
