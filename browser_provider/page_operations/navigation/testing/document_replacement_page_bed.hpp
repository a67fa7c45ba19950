#pragma once
// For tests: the chromium page bed with the approvals a navigation, a history move or a reload carries,
// and the approved navigation itself, so each test can bring its tab to the document it starts from.
#include <string>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_operations/navigation/page_navigation.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider::testing {

class DocumentReplacementPageBed : public LocatorFramePageBed {
 protected:
  std::string siteURL(std::string_view path) const { return pages_->url(stand_ins::kFixtureSiteA, path); }

  static BrowserProgramActionApprovalRequest navigationApproval(const BrowserPageTarget& target,
                                                               const std::string& url) {
    const foundation::Json arguments = foundation::JsonObject{{"target", target.jsonValue()}, {"url", url}};
    auto approval = BrowserProgramActionApprovalRequest::makeNavigate(target, url, arguments, "subcall-1");
    EXPECT_TRUE(approval) << (approval ? "" : approval.error().code());
    return approval.value_or(BrowserProgramActionApprovalRequest{});
  }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> navigate(const std::string& url) {
    return navigatePage(*chromium_, clock_, BrowserPageNavigationRequest{target(), url},
                        navigationApproval(target(), url), *invocation_);
  }

  BrowserPageMainFrame mainFrame() {
    auto read = run([](CorvaneZurireviDebuggerPageSession& s) { return fetchFrameTree(s); });
    EXPECT_TRUE(read) << (read ? "" : read.error().code());
    return read.value_or(BrowserPageMainFrame{});
  }

  // The current document a result's "navigation" reports.
  static BrowserPageMainFrame currentDocument(const BrowserProgramJSONValue& result) {
    const auto* navigation = result.find("navigation");
    const auto* current = navigation != nullptr ? navigation->find("currentDocument") : nullptr;
    if (current == nullptr) return {};
    auto decoded = fromJSON(*current, foundation::JsonTag<BrowserPageMainFrame>{});
    return decoded ? *decoded : BrowserPageMainFrame{};
  }

  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

}  // namespace browser_provider::testing
