// History moves in chromium: the transition read for the approval, back and forward through exactly the
// approved entries (the page left comes back from the back-forward cache, without a load event), a move
// across a history push of the main frame as a same-document move, the ends of the
// history refused before anything is asked, and a move whose history changed since the approval refused
// without a history command.
#include "browser_provider/page_operations/history_moves/history_move.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_operations/history_moves/history_transition_read.hpp"
#include "browser_provider/page_operations/navigation/testing/document_replacement_page_bed.hpp"

namespace browser_provider {
namespace {

using foundation::Json;

class HistoryMoveInChromium : public testing::DocumentReplacementPageBed {
 protected:
  void SetUp() override {
    openPage("navigation_start.html");
    ASSERT_TRUE(navigate(siteURL("/pages/done.html")));
  }

  std::expected<BrowserPageHistoryTransition, BrowserProgramFailure> transition(bool forward) {
    return prepareHistoryTransition(*chromium_, clock_, target(), forward);
  }

  BrowserProgramActionApprovalRequest approvalOf(const BrowserPageHistoryTransition& read, bool forward) {
    const Json arguments = foundation::JsonObject{{"target", target().jsonValue()}};
    auto approval =
        BrowserProgramActionApprovalRequest::makeHistoryMove(target(), forward, read, arguments, "subcall-1");
    EXPECT_TRUE(approval) << (approval ? "" : approval.error().code());
    return approval.value_or(BrowserProgramActionApprovalRequest{});
  }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> move(bool forward,
                                                                    const BrowserPageHistoryTransition& approved) {
    return moveInHistory(*chromium_, clock_, target(), forward, approvalOf(approved, forward), *invocation_);
  }
};

TEST_F(HistoryMoveInChromium, GoesBackAndForwardThroughTheApprovedEntries) {
  const auto start = siteURL("/pages/navigation_start.html");
  const auto done = siteURL("/pages/done.html");
  auto back = transition(false);
  ASSERT_TRUE(back) << back.error().code();
  EXPECT_EQ(back->currentEntry.url, done);
  EXPECT_EQ(back->destinationEntry.url, start);
  EXPECT_EQ(back->destinationEntry.index, back->currentIndex - 1);
  EXPECT_EQ(back->sourceDocument, mainFrame());
  auto moved = move(false, *back);
  ASSERT_TRUE(moved) << moved.error().code();
  EXPECT_EQ(*moved->find("direction"), Json("back"));
  EXPECT_EQ(*moved->find("historyTransition"), back->jsonValue());
  EXPECT_EQ(currentDocument(*moved).url, start);
  EXPECT_EQ(*moved->find("navigation")->find("kind"), Json("newDocument"));
  EXPECT_EQ(mainFrame().url, start);

  auto forward = transition(true);
  ASSERT_TRUE(forward) << forward.error().code();
  EXPECT_EQ(forward->destinationEntry.url, done);
  auto again = move(true, *forward);
  ASSERT_TRUE(again) << again.error().code();
  EXPECT_EQ(*again->find("direction"), Json("forward"));
  EXPECT_EQ(mainFrame().url, done);
}

TEST_F(HistoryMoveInChromium, MovingBackOverAHistoryPushStaysInTheDocument) {
  ASSERT_TRUE(navigate(siteURL("/pages/navigation_start.html")));
  evaluateInPage("document.getElementById('push-state').click(); true");
  const auto shown = mainFrame();
  auto back = transition(false);
  ASSERT_TRUE(back) << back.error().code();
  auto moved = move(false, *back);
  ASSERT_TRUE(moved) << moved.error().code();
  EXPECT_EQ(*moved->find("navigation")->find("kind"), Json("sameDocument"));
  EXPECT_EQ(currentDocument(*moved).loaderID, shown.loaderID);
  EXPECT_EQ(currentDocument(*moved).url, siteURL("/pages/navigation_start.html"));
}

TEST_F(HistoryMoveInChromium, TheEndsOfTheHistoryHaveNoMove) {
  auto forward = transition(true);
  ASSERT_FALSE(forward);
  ASSERT_EQ(forward.error().code(), "browserProgram.pageHistoryUnavailable");
  const auto& payload = forward.error().payloadAs<HistoryUnavailablePayload>();
  EXPECT_EQ(payload.direction, "forward");
  EXPECT_EQ(payload.currentIndex + 1, payload.entryCount);
}

TEST_F(HistoryMoveInChromium, AHistoryChangedSinceTheApprovalIsRefusedWithoutAMove) {
  auto back = transition(false);
  ASSERT_TRUE(back) << back.error().code();
  // The tab moves on after the user approved: another current entry, another destination.
  ASSERT_TRUE(navigate(siteURL("/pages/navigation_slow.html")));
  const auto shown = mainFrame();
  const auto moves = sentCount("Page.navigateToHistoryEntry");
  const auto approval = approvalOf(*back, false);
  auto refused = moveInHistory(*chromium_, clock_, target(), false, approval, *invocation_);
  ASSERT_FALSE(refused);
  ASSERT_EQ(refused.error().code(), "browserProgram.actionApprovalStale");
  const auto& stale = refused.error().payloadAs<OperationReasonPayload>();
  EXPECT_EQ(stale.reason, "page-history-changed-after-approval");
  EXPECT_EQ(stale.method, "browser.page.back");
  EXPECT_EQ(stale.operationDigest, approval.operationDigest);
  EXPECT_EQ(sentCount("Page.navigateToHistoryEntry"), moves);
  EXPECT_EQ(mainFrame(), shown);
}

}  // namespace
}  // namespace browser_provider
