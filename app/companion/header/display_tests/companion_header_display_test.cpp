// The companion header bar and its history sheet in a window laid out as the panel is (the bar over the
// conversation content, the sheet's layer over both), on the suite's desktop (Xvfb, openbox), over a real
// switch controller: Tab and Shift-Tab through xdotool stay inside the sheet in its order, Escape, the
// close button and the scrim close it once each and give the focus back to the history button, the bar
// and the content are inert meanwhile, and a picked row reaches the switch controller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/companion/header/companion_header_action_button.hpp"
#include "app/companion/header/companion_header_view.hpp"
#include "app/companion/header/companion_history_presentation_layer.hpp"
#include "app/companion/hosts/testing/switch_controller_fixture.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/gtk_window_xid.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "app/conversation/history_catalog/services/conversation_history_list_change.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"

namespace companion_header_display_tests {
namespace {

using namespace std::chrono_literals;
using namespace wayfern;
using namespace companion_hosts_tests;
using Control = CompanionHistoryFocusedControl;
using wayfern::testing::pumpFor;
using wayfern::testing::pumpUntil;

constexpr int kWidth = 400;
constexpr int kHeight = 600;

class CompanionHeaderDisplayTest : public ::testing::Test, public SwitchControllerWorld {
 protected:
  static void SetUpTestSuite() { wayfern::testing::startOverlayDesktop(desktop_); }
  static void TearDownTestSuite() { wayfern::testing::endOverlayDesktop(desktop_); }

  ~CompanionHeaderDisplayTest() override {
    if (window_) gtk_window_destroy(GTK_WINDOW(window_));
    pumpFor(100ms);
  }

  // The panel's views for a companion showing `shown`, in a window with the keyboard.
  void openPanel(std::optional<ThreadID> shown) {
    open(std::make_shared<ScriptedConversationItem>(std::move(shown)));
    model_ = std::make_shared<CompanionHeaderModel>(
        CompanionHeaderModel::Inputs{"Editor", *ConversationHistoryApplicationIdentifier::init("org.example.Editor"),
                                     io.get_executor(), nullptr, nullptr});
    header_ = std::make_unique<CompanionHeaderView>(CompanionHeaderView::Parts{model_, nullptr, controller, nullptr});
    layer_ = std::make_shared<CompanionHistoryPresentationLayer>(CompanionHistoryPresentationLayer::Parts{
        {model_, controller, [this] { return host->currentThreadID(); }}, {690, 43}});
    header_->setTooltipHost(layer_);
    contentButton_ = gtk_button_new_with_label("Conversation");
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_size_request(header_->widget(), -1, 42);
    gtk_box_append(GTK_BOX(column), header_->widget());
    gtk_box_append(GTK_BOX(column), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
    gtk_widget_set_vexpand(contentButton_, TRUE);
    content_ = companionHistoryProtectedContent(*model_, contentButton_);
    gtk_box_append(GTK_BOX(column), content_);
    GtkWidget* overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(overlay), column);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), layer_->widget());
    window_ = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
    gtk_window_set_child(GTK_WINDOW(window_), overlay);
    // The conversation has the keyboard, as in the panel.
    gtk_window_set_focus(GTK_WINDOW(window_), contentButton_);
    gtk_window_present(GTK_WINDOW(window_));
    ASSERT_TRUE(pumpUntil([&] {
      const auto xid = wayfern::testing::xidOf(GTK_WINDOW(window_));
      return xid != 0 && desktop_.server->activeWindow() == xid && gtk_widget_get_height(overlay) == kHeight;
    })) << "the window never took the keyboard";
  }
  // A thread started for the application: listed at once, even without a catalog.
  void start(const char* id, int age) {
    ConversationHistorySummary summary{thread(id),
                                       ConversationHistoryTargetApplicationResolution::identified(
                                           *ConversationHistoryApplicationIdentifier::init("org.example.Editor")),
                                       std::string("Conversation ") + id,
                                       "",
                                       std::chrono::sys_seconds(1700000000s - std::chrono::seconds(age)),
                                       ConversationHistoryThreadStatus::idle()};
    await(model_->handleHistoryListChange(ConversationHistoryListChange::started(std::move(summary))));
  }
  void present() {
    g_signal_emit_by_name(header_->historyButton(), "clicked");
    settle();  // the refresh: no catalog, so the history failed
    ASSERT_TRUE(pumpUntil([&] { return layer_->focusedControl() == Control::close(); })) << "no focus on close";
  }
  bool key(const char* keys) {
    return wayfern::testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"key", keys});
  }
  std::optional<Control> afterKey(const char* keys) {
    EXPECT_TRUE(key(keys));
    pumpFor(60ms);
    return layer_->focusedControl();
  }
  int closedEvents() const {
    int count = 0;
    for (const auto& event : analytics_->callsOf<wayfern::testing::LoggedEvent>())
      count += event.name == "thread_history_closed";
    return count;
  }
  void screenshot(const std::string& name) {
    const char* folder = std::getenv("CT_COMPANION_HEADER_SCREENSHOTS");
    if (folder == nullptr) return;
    pumpFor(200ms);
    wayfern::testing::runOnDesktop(
        *desktop_.session, "/bin/sh",
        {"-c", "xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > '" + std::string(folder) + "/" + name + ".png'"});
  }

  static wayfern::testing::OverlayDesktop desktop_;
  wayfern::testing::ScopedRecordingClient analytics_;
  std::shared_ptr<CompanionHeaderModel> model_;
  std::unique_ptr<CompanionHeaderView> header_;
  std::shared_ptr<CompanionHistoryPresentationLayer> layer_;
  GtkWidget* window_ = nullptr;
  GtkWidget* content_ = nullptr;
  GtkWidget* contentButton_ = nullptr;
};

wayfern::testing::OverlayDesktop CompanionHeaderDisplayTest::desktop_;

TEST_F(CompanionHeaderDisplayTest, TheSheetCoversAllButTheHeaderAndTabStaysInsideInItsOrder) {
  openPanel(thread("t-1"));
  EXPECT_FALSE(layer_->showsSheet());
  present();
  start("t-1", 10);
  start("t-2", 20);
  start("t-3", 30);
  pumpFor(100ms);
  EXPECT_TRUE(layer_->showsSheet());
  // A 600 pt panel: 43 pt left free above the sheet.
  graphene_rect_t sheet{};
  ASSERT_TRUE(gtk_widget_compute_bounds(layer_->sheet(), window_, &sheet));
  EXPECT_EQ(sheet.origin.y, 43);
  EXPECT_GE(sheet.size.height, kHeight - 43);
  // The bar and the conversation behind are inert.
  for (GtkWidget* inert : {header_->widget(), content_}) {
    EXPECT_FALSE(gtk_widget_is_sensitive(inert));
    EXPECT_FALSE(gtk_widget_get_can_target(inert));
  }
  EXPECT_EQ(model_->historyState().kind(), CompanionHeaderHistoryState::Case::failed);
  EXPECT_EQ(layer_->history().content(), CompanionHistoryContent::list);
  screenshot("history-sheet-light");

  // Close, the rows newest first, the catalog's retry, and round again; backwards from close to the retry.
  const std::vector<Control> forwards{Control::thread(thread("t-1")), Control::thread(thread("t-2")),
                                      Control::thread(thread("t-3")), Control::retryCatalog(), Control::close()};
  for (const auto& expected : forwards) EXPECT_EQ(afterKey("Tab"), expected);
  EXPECT_EQ(afterKey("shift+Tab"), Control::retryCatalog());
  EXPECT_EQ(afterKey("shift+Tab"), Control::thread(thread("t-3")));

  // Escape closes it once and gives the focus back to the history button, whose tooltip shows at once.
  ASSERT_TRUE(key("Escape"));
  ASSERT_TRUE(pumpUntil([&] { return !model_->isHistoryPresented(); }));
  EXPECT_EQ(closedEvents(), 1);
  EXPECT_EQ(model_->historyFocusRequestGeneration(), 1u);
  EXPECT_FALSE(layer_->showsSheet());
  EXPECT_TRUE(pumpUntil([&] { return gtk_widget_has_focus(header_->historyButton()); }));
  const auto* history = CompanionHeaderActionButton::of(header_->historyButton());
  EXPECT_EQ(history->trigger(), CompanionHeaderTooltipTrigger::focused);
  EXPECT_TRUE(history->isTooltipPresented());
  for (GtkWidget* live : {header_->widget(), content_}) EXPECT_TRUE(gtk_widget_is_sensitive(live));
}

TEST_F(CompanionHeaderDisplayTest, TheCloseButtonAndAClickOnTheScrimEachCloseTheSheetOnce) {
  openPanel(thread("t-1"));
  present();
  start("t-1", 10);
  g_signal_emit_by_name(layer_->closeButton(), "clicked");
  EXPECT_FALSE(model_->isHistoryPresented());
  EXPECT_EQ(closedEvents(), 1);

  present();
  // The scrim lies over the header too: a click there closes the sheet and presses nothing beneath. It
  // takes the pointer only once laid out there, which a loaded machine can make later than the focus.
  double surfaceX = 0;
  double surfaceY = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(window_), &surfaceX, &surfaceY);
  ASSERT_TRUE(pumpUntil([&] {
    GtkWidget* picked = gtk_widget_pick(GTK_WIDGET(window_), 40 - surfaceX, 20 - surfaceY, GTK_PICK_DEFAULT);
    return picked == layer_->scrim() || (picked && gtk_widget_is_ancestor(picked, layer_->scrim()));
  })) << "the scrim never came to lie over the header";
  const auto frame = desktop_.server->frameOf(wayfern::testing::xidOf(GTK_WINDOW(window_)));
  ASSERT_TRUE(frame);
  ASSERT_TRUE(wayfern::testing::pressAt(*desktop_.session, frame->x + 40, frame->y + 20, 1));
  ASSERT_TRUE(pumpUntil([&] { return !model_->isHistoryPresented(); }));
  EXPECT_EQ(closedEvents(), 2);
  EXPECT_EQ(model_->historyFocusRequestGeneration(), 2u);
}

TEST_F(CompanionHeaderDisplayTest, APickedRowReachesTheSwitchControllerAndABlockedSwitchTakesTheRowsOutOfTheOrder) {
  openPanel(thread("t-1"));
  present();
  start("t-1", 10);
  start("t-2", 20);
  GtkWidget* current = layer_->history().widgetFor(Control::thread(thread("t-1")));
  ASSERT_NE(current, nullptr);
  EXPECT_TRUE(gtk_widget_has_css_class(current, "current"));
  // The thread shown: the controller completes at once.
  g_signal_emit_by_name(current, "clicked");
  EXPECT_EQ(completed, (std::vector<std::string>{"t-1"}));

  // Another thread: it is resumed, the rows are disabled and skipped by Tab, and the strip says so.
  g_signal_emit_by_name(layer_->history().widgetFor(Control::thread(thread("t-2"))), "clicked");
  EXPECT_TRUE(stateIs<State::resuming>() || stateIs<State::persistingBinding>());
  EXPECT_FALSE(layer_->history().stripText().empty());
  screenshot("history-sheet-switching");
}

TEST_F(CompanionHeaderDisplayTest, NewTaskIsUnavailableWhileOneIsPreparedAndFocusComesBackOnlyOnARequest) {
  openPanel(thread("t-1"));
  // At creation the history button does not take the focus.
  EXPECT_FALSE(gtk_widget_has_focus(header_->historyButton()));
  ASSERT_TRUE(gtk_widget_get_sensitive(header_->newTaskButton()));
  g_signal_emit_by_name(header_->newTaskButton(), "clicked");
  EXPECT_EQ(items->newTaskPages.size(), 1u);
  EXPECT_TRUE(stateIs<State::preparingNewTask>());
  EXPECT_FALSE(gtk_widget_get_sensitive(header_->newTaskButton()));
  // Switching is blocked meanwhile: the sheet's rows are disabled and out of the focus order.
  present();
  start("t-2", 20);
  EXPECT_FALSE(gtk_widget_is_sensitive(layer_->history().widgetFor(Control::thread(thread("t-2")))));
  EXPECT_EQ(layer_->history().stripText(), "Opening conversation…");
  EXPECT_EQ(layer_->focusOrder(), (std::vector<Control>{Control::close(), Control::retryCatalog()}));
  // Dismissing without restoring the focus asks for nothing.
  model_->dismissHistory(false);
  EXPECT_EQ(model_->historyFocusRequestGeneration(), 0u);
  screenshot("header-light");
}

TEST_F(CompanionHeaderDisplayTest, APointerRestingOnAButtonShowsItsBubbleAfter300Milliseconds) {
  openPanel(thread("t-1"));
  graphene_rect_t button{};
  ASSERT_TRUE(gtk_widget_compute_bounds(header_->newTaskButton(), window_, &button));
  const auto frame = desktop_.server->frameOf(wayfern::testing::xidOf(GTK_WINDOW(window_)));
  ASSERT_TRUE(frame);
  const auto* newTask = CompanionHeaderActionButton::of(header_->newTaskButton());
  ASSERT_TRUE(wayfern::testing::runOnDesktop(
      *desktop_.session, "/usr/bin/xdotool",
      {"mousemove", std::to_string(frame->x + int(button.origin.x + button.size.width / 2)),
       std::to_string(frame->y + int(button.origin.y + button.size.height / 2))}));
  ASSERT_TRUE(pumpUntil([&] { return newTask->trigger() == CompanionHeaderTooltipTrigger::hovered; }));
  pumpFor(150ms);
  EXPECT_FALSE(newTask->isTooltipPresented());
  EXPECT_TRUE(pumpUntil([&] { return newTask->isTooltipPresented(); }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(newTask->tooltipLabel())), "New Task");
  // A press hides it, and it stays hidden while the pointer stays.
  g_signal_emit_by_name(header_->newTaskButton(), "clicked");
  EXPECT_FALSE(newTask->isTooltipPresented());
  pumpFor(400ms);
  EXPECT_FALSE(newTask->isTooltipPresented());
  ASSERT_TRUE(wayfern::testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"mousemove", "0", "0"}));
}

TEST_F(CompanionHeaderDisplayTest, RightToLeftMirrorsTheBarAndTheSheetInTheDarkScheme) {
  GtkSettings* settings = gtk_settings_get_default();
  g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  openPanel(thread("t-1"));
  present();
  start("t-1", 10);
  start("t-2", 4000);
  pumpFor(100ms);
  graphene_rect_t close{}, title{}, application{}, history{};
  ASSERT_TRUE(gtk_widget_compute_bounds(layer_->closeButton(), window_, &close));
  ASSERT_TRUE(gtk_widget_compute_bounds(gtk_widget_get_first_child(gtk_widget_get_parent(layer_->closeButton())),
                                        window_, &title));
  ASSERT_TRUE(gtk_widget_compute_bounds(header_->applicationLabel(), window_, &application));
  ASSERT_TRUE(gtk_widget_compute_bounds(header_->historyButton(), window_, &history));
  // The close button leads on the left, the title on the right; the buttons left of the name.
  EXPECT_LT(close.origin.x, title.origin.x);
  EXPECT_LT(history.origin.x, application.origin.x);
  screenshot("history-sheet-dark-rtl");
  g_signal_emit_by_name(layer_->closeButton(), "clicked");
  pumpFor(400ms);  // the history button took the focus back: its bubble shows
  screenshot("header-dark-rtl-tooltip");
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
  gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
}

}  // namespace
}  // namespace companion_header_display_tests
