#include "browser_provider/accessibility/service/accessibility_owner.hpp"

#include <algorithm>

#include "browser_provider/page_actions/dispatch/page_action_dispatch.hpp"

namespace browser_provider {
namespace {

// The stores keep state per tab: what belongs to a connection the cache no longer lists is dropped.
class AccessibilityStoreTargets final : public PageActionTargetState {
 public:
  explicit AccessibilityStoreTargets(AccessibilityServices services) : services_(std::move(services)) {}

  void keepListedTargets(const std::vector<BrowserConnectionBrokerTarget>& listed) override {
    const auto unlisted = [&](const BrowserPageTarget& target) {
      return std::ranges::none_of(listed, [&](const BrowserConnectionBrokerTarget& kept) {
        return kept.browserInstanceID == target.browserInstanceID && kept.connectionID == target.connectionID;
      });
    };
    services_.axRevisions->discardTargets(unlisted);
    services_.canonicalAXRevisions->discardTargets(unlisted);
  }
  void tearDown() override {}
  void invocationEnded(std::string_view invocationID) override {
    services_.canonicalAXRevisions->discardRun(invocationID);
  }
  void forgetClosedTab(const BrowserPageTarget& target) override {
    services_.axRevisions->discardTarget(target);
    services_.canonicalAXRevisions->discardTarget(target);
  }

 private:
  AccessibilityServices services_;
};

}  // namespace

std::shared_ptr<BrowserCallOwner> makeAccessibilityOwner(const AccessibilityServices& services) {
  PageActionEntries entries = accessibilityEntries(services);
  entries.addTargetState(std::make_shared<AccessibilityStoreTargets>(services));
  return std::make_shared<PageActionDispatch>(std::move(entries));
}

}  // namespace browser_provider
