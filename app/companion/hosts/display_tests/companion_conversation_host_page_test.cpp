// A companion's conversation pages in real web views under a virtual display, over the real bus with
// the stand-in runtime: the host view stacks them, a staged page loads beneath the shown one and its
// promotion swaps them without rebuilding either, and a new task's composer takes the focus.
#include <gtest/gtest.h>

#include "app/companion/hosts/display_tests/companion_host_page_fixture.hpp"

namespace companion_hosts_page_tests {
namespace {

class CompanionHostPageTest : public CompanionHostPageFixture {};

TEST_F(CompanionHostPageTest, AStagedPageLoadsBeneathTheShownOneAndItsPromotionSwapsThemWithoutRebuilding) {
  compose();
  start();
  auto first = makePage(std::nullopt);
  openCompanion(first);
  GtkWidget* firstSurface = first->surface();

  auto fresh = makePage(std::nullopt);
  host_->stageItem(fresh);
  GtkWidget* freshSurface = fresh->surface();
  EXPECT_EQ(gtk_widget_get_parent(freshSurface), hostView_->widget());
  EXPECT_EQ(gtk_widget_get_last_child(hostView_->widget()), firstSurface);  // drawn above the staged page
  EXPECT_GT(gtk_widget_get_opacity(freshSurface), 0.0);  // still drawn, so it loads and renders
  EXPECT_LT(gtk_widget_get_opacity(freshSurface), 0.01);
  EXPECT_FALSE(gtk_widget_get_can_target(freshSurface));
  EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(firstSurface), 1.0);
  // The staged page's document becomes ready while it is nearly invisible beneath the shown one.
  ASSERT_TRUE(wayfern::testing::runMainLoopUntil([&] { return fresh->newTaskReplacementReadinessOutcome().has_value(); }, 60s));
  EXPECT_TRUE(fresh->newTaskReplacementReadinessOutcome()->isSuccess());
  WebKitWebView* freshView = viewOf(fresh);
  ASSERT_NE(freshView, nullptr);

  host_->promoteStagedItem(fresh->webItemID());
  EXPECT_EQ(host_->currentItem(), fresh);
  EXPECT_EQ(first->webItem()->lastDocumentEndReason(), std::optional<std::string>("staged-item-promoted"));
  EXPECT_EQ(viewOf(fresh), freshView);  // swapped, not rebuilt
  EXPECT_EQ(gtk_widget_get_last_child(hostView_->widget()), freshSurface);
  EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(freshSurface), 1.0);
  EXPECT_TRUE(gtk_widget_get_can_target(freshSurface));
  EXPECT_EQ(gtk_widget_get_parent(firstSurface), nullptr);
  EXPECT_EQ(evaluate(freshView, "document.querySelector('.composer-input') !== null"), "true");
}

TEST_F(CompanionHostPageTest, ANewTaskAskedOfAnUnboundPageFocusesItsComposerOnceItsDocumentIsReady) {
  compose();
  start();
  auto first = makePage(std::nullopt);
  openCompanion(first);
  EXPECT_EQ(controller_->requestNewTask(), CompanionConversationNewTaskRequestOutcome::alreadyUnbound);
  EXPECT_TRUE(maker_->made.empty());
  EXPECT_TRUE(becomes(viewOf(first), "document.activeElement && document.activeElement.classList.contains('composer-input')",
                      "true"));
  EXPECT_TRUE(wayfern::testing::runMainLoopUntil([&] { return !controller_->hasComposerFocusRequest(); }, 60s));
}

}  // namespace
}  // namespace companion_hosts_page_tests
