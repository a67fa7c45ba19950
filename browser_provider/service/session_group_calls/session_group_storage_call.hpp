#pragma once
// "browser.sessionGroupStorage": loads or saves the one record a browser program keeps per browser
// connection and browser session (the session of the tool call's thread), so two threads on one
// connection never see each other's records. A storage failure is an answer, not a thrown failure:
// {"status": "failed", "persistence": its evidence, "decisionRequired": true}, for the program to decide.
#include <memory>

#include "browser_provider/service/owners/browser_call_owner.hpp"
#include "browser_provider/session_groups/storage/session_group_storage.hpp"
#include "platform/environment.hpp"

namespace browser_provider {

class SessionGroupStorageCall final : public BrowserCallOwner {
 public:
  explicit SessionGroupStorageCall(std::shared_ptr<BrowserSessionGroupStorage> storage);

  // The storage the provider's environment configures (off unless a switch is exactly "1").
  static std::shared_ptr<BrowserSessionGroupStorage> storageFromEnvironment(const platform::Environment& environment);

  // Load: {"operation": "load", "browserInstanceId", "connectionId"}. Save: the same with "operation":
  // "save", "expectedRevision" (null or a non-empty string) and "record" (any value).
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  // Storing a program's own record asks for no approval.
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;

 private:
  const std::shared_ptr<BrowserSessionGroupStorage> storage_;
};

}  // namespace browser_provider
