// A companion's conversation pages in real web views under a virtual display, over the real bus with
// the stand-in runtime: the host view stacks them, a staged page loads beneath the shown one and its
// promotion swaps them without rebuilding either, a new task's composer takes the focus, and what the
// person types meanwhile reaches the composer of the page shown next.
#include <gtest/gtest.h>

#include <functional>

#include "app/companion/hosts/display_tests/companion_host_page_fixture.hpp"

namespace companion_hosts_page_tests {
namespace {

class CompanionHostPageTest : public CompanionHostPageFixture {
 protected:
  // Where the keys go while a page is staged: the host view's own field beneath its pages.
  GtkWidget* typingAheadField() const {
    for (GtkWidget* child = gtk_widget_get_first_child(hostView_->widget()); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
      if (std::string_view(gtk_widget_get_name(child)) == "typing-ahead") return child;
    }
    return nullptr;
  }
  GtkWidget* keyboardFocus() const { return gtk_root_get_focus(GTK_ROOT(window_)); }
  // The person types `words` into the window all at once, then presses Return and types `after`.
  static bool typeAtOnce(const std::string& words, const std::optional<std::string>& after = std::nullopt) {
    if (!after) return wayfern::testing::runShellWhileTheLoopTurns("xdotool type --delay 0 \"$1\"", {words});
    return wayfern::testing::runShellWhileTheLoopTurns(
        "xdotool type --delay 0 \"$1\" && xdotool key Return && xdotool type --delay 0 \"$2\"", {words, *after});
  }
  // The companion open on a new conversation, once its page is ready and its composer has the keyboard;
  // none when it never is.
  std::shared_ptr<CompanionConversationWebPage> openOnANewConversation() {
    compose();
    start();
    auto first = makePage(std::nullopt);
    openCompanion(first);
    const bool ready =
        wayfern::testing::runMainLoopUntil([&] { return first->newTaskReplacementReadinessOutcome().has_value(); }, 60s) &&
        becomes(viewOf(first), "document.activeElement === document.querySelector('.composer-input')", "true");
    return ready ? first : nullptr;
  }
};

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

// While a new task's page loads beneath the shown one, the shown page takes no input and the person's keys
// go to the companion's own field; once the new page is shown its composer gets them: the message sent with
// Return is sent from there, and what followed stays in it, with the keyboard.
TEST_F(CompanionHostPageTest, WhatIsTypedWhileANewTasksPageLoadsGoesToItsComposer) {
  const auto first = openOnANewConversation();
  ASSERT_NE(first, nullptr);

  auto fresh = makePage(std::nullopt);
  host_->stageItem(fresh);
  GtkWidget* field = typingAheadField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(keyboardFocus(), field);
  EXPECT_FALSE(gtk_widget_get_can_target(first->surface()));
  EXPECT_FALSE(gtk_widget_get_can_focus(first->surface()));
  ASSERT_TRUE(typeAtOnce("Sort the rows by date", "then by name"));

  ASSERT_TRUE(wayfern::testing::runMainLoopUntil([&] { return fresh->newTaskReplacementReadinessOutcome().has_value(); }, 60s));
  host_->promoteStagedItem(fresh->webItemID());
  EXPECT_TRUE(becomes(viewOf(fresh), "[...document.querySelectorAll('.bubble')].map((bubble) => bubble.textContent).join('|')",
                      "Sort the rows by date"))
      << "the message typed ahead was not sent from the new page";
  EXPECT_TRUE(becomes(viewOf(fresh), "document.querySelector('.composer-input').value", "then by name"));
  EXPECT_TRUE(becomes(viewOf(fresh), "document.activeElement === document.querySelector('.composer-input')", "true"));
  EXPECT_EQ(keyboardFocus(), GTK_WIDGET(viewOf(fresh)));
  EXPECT_FALSE(gtk_widget_get_can_focus(field));
}

// The person goes on typing as the new task's page is shown, before anything in it has the keyboard: the
// keys typed before it was shown go to its composer from the companion's field, and those after it to
// the composer itself, none lost between.
TEST_F(CompanionHostPageTest, WordsTypedAsTheNewTasksPageIsShownAllReachItsComposer) {
  const auto first = openOnANewConversation();
  ASSERT_NE(first, nullptr);

  auto fresh = makePage(std::nullopt);
  host_->stageItem(fresh);
  ASSERT_TRUE(wayfern::testing::runMainLoopUntil([&] { return fresh->newTaskReplacementReadinessOutcome().has_value(); }, 60s));
  evaluate(viewOf(fresh), "document.activeElement.blur()");
  GtkWidget* field = typingAheadField();
  ASSERT_NE(field, nullptr);
  // Shown once the field holds the first words, while the rest are being typed.
  struct Promotion {
    GtkWidget* field;
    std::function<void()> promote;
  } promotion{field, [&] { host_->promoteStagedItem(fresh->webItemID()); }};
  g_timeout_add(1, +[](gpointer data) -> gboolean {
    auto& pending = *static_cast<Promotion*>(data);
    if (gtk_text_buffer_get_char_count(gtk_text_view_get_buffer(GTK_TEXT_VIEW(pending.field))) < 6) return G_SOURCE_CONTINUE;
    pending.promote();
    return G_SOURCE_REMOVE;
  }, &promotion);
  const std::string words = "Words typed as the new page comes in, every one of them";
  ASSERT_TRUE(typeAtOnce(words));
  EXPECT_TRUE(becomes(viewOf(fresh), "document.querySelector('.composer-input').value", words))
      << "the composer holds \"" << evaluate(viewOf(fresh), "document.querySelector('.composer-input').value") << "\"";
  EXPECT_EQ(keyboardFocus(), GTK_WIDGET(viewOf(fresh)));
}

// A new task that does not come to its page leaves the words typed for it in the page that stays shown.
TEST_F(CompanionHostPageTest, WhatIsTypedForANewTaskThatFailsStaysInTheShownPage) {
  const auto first = openOnANewConversation();
  ASSERT_NE(first, nullptr);

  host_->stageItem(makePage(std::nullopt));
  ASSERT_TRUE(typeAtOnce("Typed for a task that never came"));
  host_->discardStagedItem();
  EXPECT_TRUE(gtk_widget_get_can_focus(first->surface()));
  EXPECT_TRUE(becomes(viewOf(first), "document.querySelector('.composer-input').value", "Typed for a task that never came"));
  EXPECT_EQ(keyboardFocus(), GTK_WIDGET(viewOf(first)));
}

}  // namespace
}  // namespace companion_hosts_page_tests
