// Reloads in chromium: the approved document reloaded into a new document of the same frame, a tab that
// shows no web document refused before any approval, and an approval a timer-driven reload of the page
// made stale refused without sending the reload.
#include "browser_provider/page_operations/reload/page_reload.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "browser_provider/page_operations/navigation/testing/document_replacement_page_bed.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;

class PageReloadInChromium : public testing::DocumentReplacementPageBed {
 protected:
  void SetUp() override { openPage("navigation_start.html"); }

  BrowserProgramActionApprovalRequest approvalOf(const BrowserPageMainFrame& source) {
    const Json arguments = foundation::JsonObject{{"target", target().jsonValue()}};
    auto approval = BrowserProgramActionApprovalRequest::makeReload(target(), source, arguments, "subcall-1");
    EXPECT_TRUE(approval) << (approval ? "" : approval.error().code());
    return approval.value_or(BrowserProgramActionApprovalRequest{});
  }
};

TEST_F(PageReloadInChromium, ReloadsTheApprovedDocumentIntoANewOne) {
  auto source = prepareReloadSource(*chromium_, clock_, target());
  ASSERT_TRUE(source) << source.error().code();
  EXPECT_EQ(*source, mainFrame());
  auto result = reloadPage(*chromium_, clock_, target(), approvalOf(*source), *invocation_);
  ASSERT_TRUE(result) << result.error().code();
  EXPECT_EQ(*result->find("operation"), Json("reload"));
  EXPECT_EQ(*result->find("sourceDocument"), source->jsonValue());
  EXPECT_EQ(*result->find("navigation")->find("previousDocument"), source->jsonValue());
  EXPECT_EQ(*result->find("navigation")->find("kind"), Json("newDocument"));
  const auto trigger = *result->find("navigation")->findString("triggeringEvent");
  EXPECT_TRUE(trigger == "Page.domContentEventFired" || trigger == "Page.loadEventFired") << trigger;
  const auto current = currentDocument(*result);
  EXPECT_EQ(current.frameID, source->frameID);
  EXPECT_EQ(current.url, source->url);
  EXPECT_NE(current.loaderID, source->loaderID);
  EXPECT_EQ(mainFrame(), current);
  EXPECT_EQ(chromium_->subscriptions.size(), chromium_->endedSubscriptions.size());
}

TEST_F(PageReloadInChromium, ATabWithoutAWebDocumentIsNotReloaded) {
  ASSERT_TRUE(navigate("about:blank"));
  ASSERT_EQ(mainFrame().url, "about:blank");
  const auto reads = sentCount("Page.getFrameTree");
  auto source = prepareReloadSource(*chromium_, clock_, target());
  ASSERT_FALSE(source);
  EXPECT_EQ(source.error(), BrowserProgramFailure::pageReloadSourceUnsupported("about:blank"));
  EXPECT_EQ(sentCount("Page.getFrameTree"), reads + 1);
  EXPECT_EQ(sentCount("Page.reload"), 0U);
}

TEST_F(PageReloadInChromium, AnApprovalATimerReloadMadeStaleSendsNoReload) {
  auto source = prepareReloadSource(*chromium_, clock_, target());
  ASSERT_TRUE(source) << source.error().code();
  const auto approval = approvalOf(*source);
  // While the user looks at the form, the page reloads itself.
  evaluateInPage("setTimeout(() => location.reload(), 50); true");
  const auto deadline = clock_.now() + kWaitLimit;
  while (mainFrame().loaderID == source->loaderID && clock_.now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(mainFrame().loaderID, source->loaderID);
  const auto reloads = sentCount("Page.reload");
  const auto subscriptions = chromium_->subscriptions.size();
  auto refused = reloadPage(*chromium_, clock_, target(), approval, *invocation_);
  ASSERT_FALSE(refused);
  ASSERT_EQ(refused.error().code(), "browserProgram.actionApprovalStale");
  const auto& stale = refused.error().payloadAs<OperationReasonPayload>();
  EXPECT_EQ(stale.reason, "page-document-changed-after-approval");
  EXPECT_EQ(stale.method, "browser.page.reload");
  EXPECT_EQ(stale.operationDigest, approval.operationDigest);
  EXPECT_EQ(stale.target, target().jsonValue());
  EXPECT_EQ(sentCount("Page.reload"), reloads);
  EXPECT_EQ(chromium_->subscriptions.size(), subscriptions);
}

}  // namespace
}  // namespace browser_provider
