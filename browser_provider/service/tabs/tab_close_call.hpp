#pragma once
// "browser.tabs.close": reads the tab, removes it within one second (a dialog opening on it interrupts
// the removal) and answers only once a listing of all the browser's tabs no longer holds it. A removal
// whose answer never came counts as done when the tab is gone, and says so.
#include <chrono>
#include <memory>
#include <vector>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider {

// What a subsystem keeps for a tab, dropped when the tab is closed.
class ClosedTabStateRelease {
 public:
  virtual ~ClosedTabStateRelease() = default;
  // As soon as the removal may have reached the browser: stores that must not outlive the tab whatever
  // the answer (revisions, development file choosers).
  virtual void forgetDispatchedTab(const BrowserPageTarget& target) = 0;
  // Once the tab is proven gone: what the subsystem holds in the page (bridges, observers).
  virtual std::expected<void, BrowserProgramFailure> releaseClosedTab(const BrowserPageTarget& target) = 0;
  // The service ends: what is still held for any tab.
  virtual void releaseAll() {}
};

struct BrowserTabCloseRequest {
  BrowserConnectionBrokerTarget connectionTarget;
  std::int64_t tabID = 0;
  friend bool operator==(const BrowserTabCloseRequest&, const BrowserTabCloseRequest&) = default;
};

// {"browserInstanceId", "connectionId", "tabId"} exactly.
std::expected<BrowserTabCloseRequest, BrowserProgramFailure> decodeTabsCloseArguments(
    const foundation::Json& arguments);

class TabCloseCall final : public BrowserCallOwner {
 public:
  static constexpr std::chrono::milliseconds kRemovalTime{1'000};

  // `releases` in the order they are asked at each stage.
  explicit TabCloseCall(std::vector<std::shared_ptr<ClosedTabStateRelease>> releases = {});

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  // Closing a tab asks for no approval.
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;
  void tearDown() override;

 private:
  std::vector<std::shared_ptr<ClosedTabStateRelease>> releases_;
};

}  // namespace browser_provider
