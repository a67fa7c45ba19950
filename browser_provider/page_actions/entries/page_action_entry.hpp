#pragma once
// One page call's entries in the page action dispatch: the approval-request
// builder the approval routing calls before the call runs, the file-pick
// request of an upload, and the executor the call routing calls with what the
// user approved. Every entry decodes its arguments itself, each time it is
// called: the dispatch keeps nothing between the two calls.
#include <cassert>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"
#include "browser_provider/service/element_calls/browser_element_actions.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

class BrowserDeferredWaits;
class PersistentClipboardBridgeTable;

// A call as the approval routing hands it over, before the user saw it.
struct PageActionApprovalCall {
  std::string_view method;
  const BrowserProgramJSONValue &arguments;
  std::string_view programSubcallID;
  BrowserProgramInvocationContext &invocation;
  BrowserConnectionAcquiring &connections;
};

using PageActionExecutor =
    std::function<std::expected<BrowserProgramJSONValue, BrowserProgramFailure>(const BrowserOwnedCall &)>;
using PageActionApprovalBuilder =
    std::function<std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>(
        const PageActionApprovalCall &)>;
using PageActionFileResolutionBuilder =
    std::function<std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure>(
        const PageActionApprovalCall &)>;

struct PageActionEntry {
  PageActionExecutor execute;
  // Empty for a call that takes no approval.
  PageActionApprovalBuilder prepareApproval;
  // Set for an upload only.
  PageActionFileResolutionBuilder prepareFileResolution;
};

// What an entry keeps per browser target between calls (the tabs' clipboard
// bridges): reconciled with the connection cache and released at teardown, with
// the dispatch.
class PageActionTargetState {
 public:
  virtual ~PageActionTargetState() = default;
  virtual void keepListedTargets(const std::vector<BrowserConnectionBrokerTarget> &listed) = 0;
  virtual void tearDown() = 0;
  virtual void invocationEnded(std::string_view) {}
  virtual void forgetClosedTab(const BrowserPageTarget &) {}
};

// What the entries share. Every sleep and deadline reads `clock`.
struct PageActionServices {
  std::shared_ptr<const foundation::Clock> clock;
  std::shared_ptr<BrowserElementActions> elementActions;
  // The tabs' clipboard bridges, which the tab close shares; none until the service has built them.
  std::function<std::shared_ptr<PersistentClipboardBridgeTable>()> clipboardBridges = {};
  // The waits of the service's programs, whose file choosers the uploads take; none until the service exists.
  std::function<std::shared_ptr<BrowserDeferredWaits>()> deferredWaits = {};
  // The provider was started with development file uploads (honoured only where the build has the switches).
  bool developmentFileUploads = false;
};

class PageActionEntries {
 public:
  // One entry per method ("browser.page.clickPoint"); registering a method
  // twice is a programming error.
  void add(std::string method, PageActionEntry entry) {
    [[maybe_unused]] const bool added = entries_.emplace(std::move(method), std::move(entry)).second;
    assert(added && "a page call has one entry");
  }
  void addTargetState(std::shared_ptr<PageActionTargetState> state) { targetStates_.push_back(std::move(state)); }

  const PageActionEntry *find(std::string_view method) const {
    const auto found = entries_.find(method);
    return found == entries_.end() ? nullptr : &found->second;
  }
  const std::vector<std::shared_ptr<PageActionTargetState>> &targetStates() const { return targetStates_; }

 private:
  std::map<std::string, PageActionEntry, std::less<>> entries_;
  std::vector<std::shared_ptr<PageActionTargetState>> targetStates_;
};

}  // namespace browser_provider
