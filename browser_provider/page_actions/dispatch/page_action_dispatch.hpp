#pragma once
// The owner of the page calls the routing tables give the page action dispatch:
// each call goes to its method's entry; a method without one answers
// browserMethodUnavailable, so nothing unbuilt reports done.
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

class PageActionDispatch final : public BrowserCallOwner {
 public:
  explicit PageActionDispatch(PageActionEntries entries) : entries_(std::move(entries)) {}

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall &call) override;
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue &arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext &invocation, BrowserConnectionAcquiring &connections) override;
  std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure> prepareFileResolution(
      std::string_view method, const BrowserProgramJSONValue &arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext &invocation, BrowserConnectionAcquiring &connections) override;
  void keepListedTargets(const std::vector<BrowserConnectionBrokerTarget> &listed) override;
  void invocationEnded(std::string_view invocationID) override;
  void forgetClosedTab(const BrowserPageTarget &target) override;
  void tearDown() override;

 private:
  PageActionEntries entries_;
};

// Every page call the dispatch carries, each folder adding its own.
PageActionEntries pageActionEntries(const PageActionServices &services);

}  // namespace browser_provider
