#pragma once
// The service's owner of JavaScript dialogs: the tabs' persistent dialog observers, the dialog guard every
// call passes first, "browser.page.getJsDialog" and "browser.dialog.respond". A dialog id is handed out
// per getJsDialog result, valid only in the invocation that got it and only once; it goes when its dialog
// is no longer the tab's open one or its observer is dropped.
//
// One caller at a time (the service serialises its calls); no thread of its own.
#include <map>
#include <memory>
#include <string>

#include "browser_provider/persistent_observers/dialog_observer/persistent_dialog_observer.hpp"
#include "browser_provider/service/observer_calls/persistent_observer_registry.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider {

class BrowserDialogCalls final : public BrowserCallOwner {
 public:
  using Registry = PersistentObserverRegistry<CorvaneZurireviPersistentDialogObserver>;
  static constexpr std::size_t kActiveHandleLimit = 64;

  BrowserDialogCalls(BrowserConnectionCache& cache,
                     std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker);

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;
  // Starts observation of the tab a guarded call names; refuses a side-effect call while a dialog is open.
  std::expected<void, BrowserProgramFailure> guardCall(std::string_view method,
                                                       const BrowserProgramJSONValue& arguments) override;
  // The stale sweep, run on every reconciliation of the connection cache.
  void keepListedTargets(const std::vector<BrowserConnectionBrokerTarget>& listed) override;
  void tearDown() override;

  // After a tab was closed: its observer is stopped with its lease discarded, its handles dropped.
  std::optional<BrowserProgramFailure> removeDialogObserver(const BrowserPageTarget& target);

  const Registry& registry() const { return registry_; }
  const std::map<std::string, BrowserActiveDialogHandle, std::less<>>& activeDialogHandles() const {
    return handles_;
  }

 private:
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeGetJsDialog(
      const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& invocation);
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeDialogRespond(
      const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& invocation,
      const BrowserProgramActionApprovalRequest* approved);

  struct CheckedResponse {
    BrowserDialogResponseRequest request;
    BrowserActiveDialogHandle handle;
    std::shared_ptr<CorvaneZurireviPersistentDialogObserver> observer;
  };
  // Decoding, the handle of this invocation, the tab, the dialog still current, the answer rules.
  std::expected<CheckedResponse, BrowserProgramFailure> checkResponse(const BrowserProgramJSONValue& arguments,
                                                                      BrowserProgramInvocationContext& invocation);
  std::expected<void, BrowserProgramFailure> revalidateDialogTargetTab(const BrowserPageTarget& target);
  void pruneActiveDialogHandles(const std::string& observerKey,
                                const std::optional<BrowserPersistentDialogState>& current);
  void dropHandlesOf(std::string_view observerKey);

  Registry registry_;
  std::map<std::string, BrowserActiveDialogHandle, std::less<>> handles_;
};

}  // namespace browser_provider
