// The home window's recent card fed by the home view model over the real bus, whose child is the stand-in
// runtime keeping threads, drawn by GTK under a virtual display.
#include "app/home/window/home_recent_conversations.hpp"

#include <gtk/gtk.h>

#include "app/conversation/history_list/home_history_text.hpp"
#include "app/conversation/history_list/testing/home_view_model_fixture.hpp"
#include "app/shared_ui/style/display_tests/testing/rendered_widget.hpp"
#include "app/home/gates/home_permission_store.hpp"

namespace wayfern {
namespace {

using Content = HomeRecentThreadsSection::Content;

bool recentTreeHasLabel(GtkWidget* widget, const std::string& text) {
  if (GTK_IS_LABEL(widget) && text == gtk_label_get_text(GTK_LABEL(widget))) return true;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (recentTreeHasLabel(child, text)) return true;
  }
  return false;
}

class HomeRecentScriptedProbe final : public SystemPermissionProbe {
 public:
  SystemPermissionSnapshot read() override { return answer; }
  SystemPermissionSnapshot answer{SystemPermissionAuthorization::granted, SystemPermissionAuthorization::granted};
};

class HomeRecentConversationsTest : public testing::HomeViewModelFixture {
 protected:
  void startCard(int threads, const std::vector<std::string>& rules = {}) {
    gtk_init();
    startWith(testing::numberedThreads(threads), rules);
    store_.refreshSystemPermissionSnapshot(probe_.answer);
    recent_.emplace(model_, store_,
                    HomeRecentConversations::Actions{
                        .openConversationWindow =
                            [this](const ConversationHistorySummary* thread) {
                              opened_.push_back(thread ? thread->id.rawValue() : std::string("(history)"));
                            },
                        .startAgentRuntimeIfIdle = [this] { ++runtimeStarts_; }},
                    HomeThreadTimestampLocale{});
    recent_->setThreadCountObserver([this](std::size_t count) { counts_.push_back(count); });
  }
  HomeRecentThreadsSection& card() { return *HomeRecentThreadsSection::of(recent_->widget()); }
  void click(GtkWidget* button) { g_signal_emit_by_name(button, "clicked"); }
  AgentRuntimeLaunchState ready() const { return AgentRuntimeLaunchState::ready(*identity_); }

  void TearDown() override { recent_.reset(); }

  HomeRecentScriptedProbe probe_;
  HomePermissionStore store_{probe_, {[] {}, [] {}}};
  std::optional<HomeRecentConversations> recent_;
  std::vector<std::string> opened_;
  std::vector<std::size_t> counts_;
  int runtimeStarts_ = 0;
};

TEST_F(HomeRecentConversationsTest, LoadsOnceTheRuntimeIsReadyAndShowsWhatThePermissionsAllow) {
  startCard(8);
  recent_->setLaunchState(AgentRuntimeLaunchState::starting());
  runFor(std::chrono::milliseconds(300));
  EXPECT_EQ(card().content(), Content::loading);
  EXPECT_EQ(standInReceivedCount("thread/list"), 0);

  recent_->setLaunchState(ready());
  ASSERT_TRUE(runUntil([&] { return card().content() == Content::rows; }));
  EXPECT_EQ(card().rowButtons().size(), 6u);
  EXPECT_EQ(counts_, std::vector<std::size_t>{6});

  // Screen Recording missing: the first three only, in the model's order.
  store_.refreshSystemPermissionSnapshot(
      {SystemPermissionAuthorization::granted, SystemPermissionAuthorization::notGranted});
  EXPECT_EQ(card().rowButtons().size(), 3u);
  // The runtime went away: the rows stay, disabled, and nothing loads again.
  recent_->setLaunchState(AgentRuntimeLaunchState::stopped());
  EXPECT_EQ(card().content(), Content::disabledRows);
  EXPECT_EQ(standInReceivedCount("thread/list"), 1);
}

TEST_F(HomeRecentConversationsTest, OpeningARowSelectsItsThreadAndOpensTheConversationWindow) {
  startCard(4);
  recent_->setLaunchState(ready());
  ASSERT_TRUE(runUntil([&] { return card().content() == Content::rows; }));
  click(card().rowButtons().at(1));
  EXPECT_EQ(model_->selectedThreadID(), ThreadID::initValidatingAppServerValue("t-002").value());
  click(card().viewAllLink());
  EXPECT_EQ(opened_, (std::vector<std::string>{"t-002", "(history)"}));
  EXPECT_EQ(events(), (std::vector<std::string>{"thread_open_clicked surface=home", "thread_history_open_clicked surface=home",
                                                "thread_history_open_clicked surface=home"}));
}

// Nothing else of the history (no conversation window) is drawn in this program: the card alone brings its
// look, as at a launch whose home window shows its rows before any other window opens.
TEST_F(HomeRecentConversationsTest, TheCardDrawsItsRowsOnItselfWithoutAnyOtherWindowOpened) {
  startCard(2);
  recent_->setLaunchState(ready());
  ASSERT_TRUE(runUntil([&] { return card().content() == Content::rows; }));
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 560, -1);
  gtk_window_set_child(GTK_WINDOW(window), recent_->widget());
  const auto pixels = testing::renderShownWidget(window, recent_->widget(), {1, 1, 1, 1}, "home-recent-card-alone.png");
  const auto colourAt = [&](GtkWidget* widget, float x, float y) {
    graphene_point_t inCard{};
    const graphene_point_t point{x, y};
    EXPECT_TRUE(gtk_widget_compute_point(widget, recent_->widget(), &point, &inCard));
    return pixels.rgb(static_cast<int>(inCard.x), static_cast<int>(inCard.y));
  };
  // Inside the first row, clear of its texts and its chevron, and in the card's gap below it: one colour, the
  // card's, where a framed button would draw its own.
  GtkWidget* row = card().rowButtons().front();
  const float width = static_cast<float>(gtk_widget_get_width(row));
  const float height = static_cast<float>(gtk_widget_get_height(row));
  EXPECT_EQ(colourAt(row, 0.75F * width, height / 2), colourAt(row, 0.75F * width, height + 8));
  gtk_window_set_child(GTK_WINDOW(window), nullptr);
  gtk_window_destroy(GTK_WINDOW(window));
}

TEST_F(HomeRecentConversationsTest, RetryReloadsWhileTheRuntimeIsReadyAndStartsItOtherwiseInTheInterfaceLanguage) {
  startCard(2, {R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "error": {"code": -32603, "message": "list broke"}}]})"});
  recent_->setLaunchState(ready());
  ASSERT_TRUE(runUntil([&] { return card().content() == Content::failed; }));
  // Another interface language: the card's texts follow.
  const std::string arabicTitle = homeHistoryText("home.recent.failed.title", WayfernLanguage::arabic);
  ASSERT_NE(arabicTitle, homeHistoryText("home.recent.failed.title", WayfernLanguage::english));
  recent_->setLocale(homeThreadTimestampLocale(WayfernLanguage::arabic));
  EXPECT_TRUE(recentTreeHasLabel(recent_->widget(), arabicTitle));
  // Not ready (starting again): the retry starts the runtime and loads nothing.
  recent_->setLaunchState(AgentRuntimeLaunchState::starting());
  ASSERT_NE(card().retryButton(), nullptr);
  click(card().retryButton());
  runFor(std::chrono::milliseconds(200));
  EXPECT_EQ(runtimeStarts_, 1);
  EXPECT_EQ(standInReceivedCount("thread/list"), 1);
  // Ready: the retry reloads and leaves the runtime alone.
  recent_->setLaunchState(ready());
  runFor(std::chrono::milliseconds(200));
  ASSERT_NE(card().retryButton(), nullptr);
  click(card().retryButton());
  ASSERT_TRUE(runUntil([&] { return card().content() == Content::rows; }));
  EXPECT_EQ(card().rowButtons().size(), 2u);
  EXPECT_EQ(runtimeStarts_, 1);
  EXPECT_EQ(standInReceivedCount("thread/list"), 2);
}

}  // namespace
}  // namespace wayfern
