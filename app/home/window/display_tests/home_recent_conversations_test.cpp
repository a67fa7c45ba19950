// The home window's recent card fed by the home view model over the real bus, whose child is the stand-in
// runtime keeping threads, drawn by GTK under a virtual display.
#include "app/home/window/home_recent_conversations.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>

#include "app/conversation/history_list/home_text.hpp"
#include "app/conversation/history_list/testing/home_view_model_fixture.hpp"
#include "app/shared_ui/style/display_tests/testing/rendered_widget.hpp"
#include "app/home/gates/home_permission_store.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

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

  // The card with `threads` rows, alone in a window of its own.
  void showRowsInAWindow(int threads) {
    startCard(threads);
    recent_->setLaunchState(ready());
    ASSERT_TRUE(runUntil([&] { return card().content() == Content::rows; }));
    window_ = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window_), 560, -1);
    gtk_window_set_child(GTK_WINDOW(window_), recent_->widget());
  }

  void TearDown() override {
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
    if (window_) {
      gtk_window_set_child(GTK_WINDOW(window_), nullptr);
      gtk_window_destroy(GTK_WINDOW(window_));
    }
    recent_.reset();
  }

  HomeRecentScriptedProbe probe_;
  HomePermissionStore store_{probe_, {[] {}, [] {}}};
  std::optional<HomeRecentConversations> recent_;
  GtkWidget* window_ = nullptr;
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
  ASSERT_NO_FATAL_FAILURE(showRowsInAWindow(2));
  const auto pixels = testing::renderShownWidget(window_, recent_->widget(), {1, 1, 1, 1}, "home-recent-card-alone.png");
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
}

// Where a drawn arrow points: the ink of its middle row against that of its top rows, which lie toward
// the side it comes from. Negative: it points left.
double recentArrowLean(const testing::RenderedPixels& pixels, const graphene_rect_t& bounds) {
  const int left = static_cast<int>(bounds.origin.x), top = static_cast<int>(bounds.origin.y);
  const int right = static_cast<int>(bounds.origin.x + bounds.size.width);
  const int bottom = static_cast<int>(bounds.origin.y + bounds.size.height);
  const int background = static_cast<int>(pixels.rgb(left, top) & 0xff);
  const auto ink = [&](int x, int y) { return std::abs(static_cast<int>(pixels.rgb(x, y) & 0xff) - background); };
  int firstRow = bottom, lastRow = top;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (ink(x, y) > 40) firstRow = std::min(firstRow, y), lastRow = std::max(lastRow, y);
    }
  }
  const auto inkCentre = [&](int from, int to) {
    double weighted = 0, total = 0;
    for (int y = from; y <= to; ++y) {
      for (int x = left; x < right; ++x) weighted += double(ink(x, y)) * x, total += ink(x, y);
    }
    return total > 0 ? weighted / total : 0;
  };
  if (firstRow >= lastRow) return 0;
  const int middle = (firstRow + lastRow) / 2;
  return inkCentre(middle, middle) - inkCentre(firstRow, firstRow + 1);
}

// In Arabic the card reads Arabic and its rows' arrows point left, the way the mirrored rows open; in a
// language the home window has no words of (French) it is English, its times too.
TEST_F(HomeRecentConversationsTest, TheCardReadsTheHomeWindowsOneLanguageWithArrowsPointingItsWay) {
  ASSERT_NO_FATAL_FAILURE(showRowsInAWindow(2));
  struct Case {
    WayfernLanguage language;
    GtkTextDirection direction;
    const char* title;
    const char* viewAll;
    bool arrowPointsLeft;
  };
  for (const Case& c : {Case{WayfernLanguage::arabic, GTK_TEXT_DIR_RTL, "المحادثات الأخيرة", "عرض الكل", true},
                        Case{WayfernLanguage::french, GTK_TEXT_DIR_LTR, "Recent Conversations", "View All", false}}) {
    SCOPED_TRACE(foundation::caseName(c.language));
    gtk_widget_set_default_direction(c.direction);
    recent_->setLocale(homeThreadTimestampLocale(c.language));
    gtk_window_present(GTK_WINDOW(window_));
    GtkWidget* chevron = gtk_widget_get_last_child(gtk_button_get_child(GTK_BUTTON(card().rowButtons().front())));
    // The new rows laid out.
    graphene_rect_t bounds{};
    ASSERT_TRUE(platform::testing::runMainLoopUntil([&] {
      return gtk_widget_get_mapped(chevron) && gtk_widget_compute_bounds(chevron, recent_->widget(), &bounds) &&
             bounds.size.width > 0;
    }));
    const auto pixels = testing::renderShownWidget(
        window_, recent_->widget(), {1, 1, 1, 1},
        (std::string("home-recent-card-") + std::string(foundation::caseName(c.language)) + ".png").c_str());
    EXPECT_TRUE(recentTreeHasLabel(recent_->widget(), c.title));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(card().viewAllLink())), c.viewAll);
    // The picture is the card's whole box, from its border, drawn into its content's size.
    graphene_rect_t card{};
    ASSERT_TRUE(gtk_widget_compute_bounds(recent_->widget(), recent_->widget(), &card));
    graphene_rect_offset(&bounds, -card.origin.x, -card.origin.y);
    graphene_rect_scale(&bounds, static_cast<float>(pixels.width) / card.size.width,
                        static_cast<float>(pixels.height) / card.size.height, &bounds);
    const double lean = recentArrowLean(pixels, bounds);
    ASSERT_NE(lean, 0) << "no arrow drawn";
    EXPECT_EQ(lean < 0, c.arrowPointsLeft) << lean;
  }
  const auto& first = model_->recentThreads().front();
  EXPECT_TRUE(recentTreeHasLabel(recent_->widget(),
                                 homeThreadTimestampText(first.updatedAt, std::chrono::system_clock::now(),
                                                         homeThreadTimestampLocale(WayfernLanguage::english))))
      << "the French card's times are not written the English way";
}

TEST_F(HomeRecentConversationsTest, RetryReloadsWhileTheRuntimeIsReadyAndStartsItOtherwiseInTheInterfaceLanguage) {
  startCard(2, {R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "error": {"code": -32603, "message": "list broke"}}]})"});
  recent_->setLaunchState(ready());
  ASSERT_TRUE(runUntil([&] { return card().content() == Content::failed; }));
  // Another interface language: the card's texts follow.
  const std::string arabicTitle = homeText("home.recent.failed.title", WayfernLanguage::arabic);
  ASSERT_NE(arabicTitle, homeText("home.recent.failed.title", WayfernLanguage::english));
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
