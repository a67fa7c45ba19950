// The least companion header under a virtual display: its buttons reach the header model and the switch
// controller, and what it shows follows the controller's state.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/companion/header/companion_header_view.hpp"
#include "app/companion/hosts/testing/switch_controller_fixture.hpp"

namespace companion_header_view_tests {
namespace {

using namespace companion_hosts_tests;

class CompanionHeaderViewTest : public ::testing::Test, public SwitchControllerWorld {
 protected:
  static void SetUpTestSuite() { gtk_init(); }

  // The header of a companion showing `shown`, its claim held unless `claimed` is false.
  void openHeader(std::optional<ThreadID> shown, bool claimed = true) {
    open(std::make_shared<ScriptedConversationItem>(std::move(shown)), std::nullopt, claimed);
    model = std::make_shared<CompanionHeaderModel>(CompanionHeaderModel::Inputs{
        "Editor", *ConversationHistoryApplicationIdentifier::init("org.example.Editor"),
        {}, nullptr, nullptr});
    view = std::make_unique<CompanionHeaderView>(CompanionHeaderView::Parts{model, nullptr, controller});
  }
  GtkWidget* named(const char* name) const {
    for (GtkWidget* child = gtk_widget_get_first_child(view->widget()); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
      if (std::string(gtk_widget_get_name(child)) == name) return child;
    }
    ADD_FAILURE() << "no " << name << " button";
    return nullptr;
  }
  void press(const char* name) { g_signal_emit_by_name(named(name), "clicked"); }
  bool shows(const char* name) const { return gtk_widget_get_visible(named(name)); }

  std::shared_ptr<CompanionHeaderModel> model;
  std::unique_ptr<CompanionHeaderView> view;
};

TEST_F(CompanionHeaderViewTest, TheHistoryButtonOpensAndClosesTheListWithoutAskingForFocus) {
  openHeader(thread("thr_first"));
  const GtkWidget* title = gtk_widget_get_first_child(view->widget());
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(title)), "Editor");
  press("history");
  EXPECT_TRUE(model->isHistoryPresented());
  press("history");
  EXPECT_FALSE(model->isHistoryPresented());
  EXPECT_EQ(model->historyFocusRequestGeneration(), 0u);
}

TEST_F(CompanionHeaderViewTest, NewTaskStartsOneAndIsUnavailableWhileItIsPrepared) {
  openHeader(thread("thr_first"));
  ASSERT_TRUE(gtk_widget_get_sensitive(named("new-task")));
  press("new-task");
  EXPECT_EQ(items->newTaskPages.size(), 1u);
  EXPECT_TRUE(stateIs<State::preparingNewTask>());
  EXPECT_FALSE(gtk_widget_get_sensitive(named("new-task")));
  EXPECT_FALSE(gtk_widget_get_sensitive(named("history")));
}

TEST_F(CompanionHeaderViewTest, AFailedSwitchOffersItsRetryInPlaceOfNewTask) {
  openHeader(std::nullopt, /*claimed=*/false);
  EXPECT_FALSE(shows("retry"));
  EXPECT_TRUE(shows("new-task"));
  controller->switchToThread(thread("thr_second"));
  runUntil([&] { return stateIs<State::failed>(); }, "the failure");
  EXPECT_TRUE(shows("retry"));
  EXPECT_FALSE(shows("new-task"));
  // The retry runs the failed switch again: it is under way, so the retry button goes.
  press("retry");
  EXPECT_FALSE(stateIs<State::failed>());
  EXPECT_FALSE(shows("retry"));
  runUntil([&] { return stateIs<State::failed>(); }, "the second failure");
  EXPECT_TRUE(shows("retry"));
}

}  // namespace
}  // namespace companion_header_view_tests
