// Two views of one thread, as the conversation window and a companion show it: two pages in real WebKitGTK
// web views, each joined to its own web item and bridge over the one real bus and the stand-in runtime,
// their commands carried out by the conversation commands. What one view answers, the other shows in the same word;
// a thread archived elsewhere is left by every view of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/conversation/commands/dispatch/conversation_command_dispatch.hpp"
#include "app/conversation/commands/web_item/conversation_web_item_command_item.hpp"
#include "app/conversation/commands/web_item/testing/page_turn_start.hpp"
#include "app/conversation/history_list/home_thread_management.hpp"
#include "app/conversation/page_bridge/item_bridge/testing/conversation_page_fixture.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

// The card of the approval in a page, as a person reads it: its title, its badge and its buttons.
constexpr const char* kApprovalCard =
    "(() => { const card = document.querySelector('.request');"
    " if (!card) return '';"
    " return [card.querySelector('.request-title')?.textContent ?? '', card.querySelector('.badge')?.textContent ?? '',"
    " [...card.querySelectorAll('button')].map((b) => b.textContent).join(',')].join('|'); })()";

class ConversationThreadViewsTest : public testing::ConversationPageFixture {
 protected:
  // A view of thread-1 of its own: item, bridge, commands and page.
  struct ThreadView {
    std::shared_ptr<ConversationWebItem> item;
    std::shared_ptr<ConversationWebItemBridge> bridge;
    std::shared_ptr<ConversationWebItemCommandItem> commands;
    WebKitWebView* page = nullptr;
    std::unique_ptr<testing::TestWindow> window;
  };

  ~ConversationThreadViewsTest() override {
    if (other_.page != nullptr) {
      other_.item->dismantleWebView(other_.page);
      other_.window.reset();
      g_object_unref(other_.page);
    }
  }

  std::string workspace() const { return (directory_.path() / "workspace").string(); }

  // The stand-in resumes thread-1; a turn asks to run a command and waits for the answer. The first archive
  // is thread-2's, the others thread-1's.
  static std::string scenario(const std::string& workspace) {
    return R"({"rules": [
      {"on": "request", "method": "thread/resume", "do": [{"op": "respond", "result":
        {"thread": {"id": "thread-1", "cwd": ")" + workspace + R"(", "turns": []}}}]},
      {"on": "request", "method": "turn/start", "do": [
        {"op": "respond", "result": {"turn": {"id": "turn-1", "status": "inProgress"}}},
        {"op": "notify", "method": "turn/started",
         "params": {"threadId": "thread-1", "turn": {"id": "turn-1", "status": "inProgress", "items": []}}},
        {"op": "request", "id": 41, "method": "item/commandExecution/requestApproval",
         "params": {"threadId": "thread-1", "turnId": "turn-1", "itemId": "item-1", "command": "make release",
                    "reason": "Writes the bundle outside the workspace."}}]},
      {"on": "request", "method": "thread/archive", "times": 1, "do": [{"op": "respond", "result": {}},
        {"op": "notify", "method": "thread/archived", "params": {"threadId": "thread-2"}}]},
      {"on": "request", "method": "thread/archive", "do": [{"op": "respond", "result": {}},
        {"op": "notify", "method": "thread/archived", "params": {"threadId": "thread-1"}}]}]})";
  }

  ThreadView showView() {
    ThreadView view;
    view.item = ConversationWebItem::make({foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES"),
                                           std::string("thread-1"), std::nullopt, [] { return WayfernLanguage::english; },
                                           std::make_shared<testing::NoExternalBrowser>(), nullptr});
    view.bridge =
        ConversationWebItemBridge::attach({view.item, AgentRuntimeService{bus_}, &systemClock_, &encoding_, &defaults_, {}});
    auto settings = makeSettingsAccess(
        platform::ApplicationLocations(platform::Environment::of({{"XDG_DATA_HOME", (directory_.path() / "data").string()}})),
        io_.get_executor(), io_.get_executor(), std::make_shared<ConversationHistoryDeletedThreads>());
    view.commands = std::make_shared<ConversationWebItemCommandItem>(ConversationWebItemCommandItem::Dependencies{
        view.bridge, std::move(settings), std::make_shared<AgentSubmissionProvenanceStore>(64), testing::acceptedAccount,
        &systemClock_});
    auto handlers = std::make_shared<ConversationCommandHandlers>();
    for (const auto kind : {ConversationBridgeCommandKind::threadTurnStart, ConversationBridgeCommandKind::threadFirstTurnStart}) {
      handlers->install(kind, [item = view.commands](ConversationCommandHandOff handOff) {
        return testing::startTurnOfPage(item, std::move(handOff));
      });
    }
    view.bridge->setCommandExecutor([item = view.commands, handlers](ConversationBridgeCommand command) {
      return executeBridgeCommand(item, handlers, std::move(command));
    });
    view.page = view.item->makeWebView();
    view.window = std::make_unique<testing::TestWindow>(view.page);
    return view;
  }

  // What `expression` gives in the other view once `holds` is true of it, or when the wait ran out.
  std::string waitInOther(const std::string& expression, const std::function<bool(const std::string&)>& holds) {
    std::string found;
    testing::runMainLoopUntil([&] {
      found = testing::awaitPageCall(other_.page, "return String(" + expression + ");").value_or(ConversationPageCallOutcome{}).text.value_or("");
      if (holds(found)) return true;
      testing::runMainLoopFor(20ms);
      return false;
    }, 60s);
    return found;
  }

  // The first view is the fixture's own (the window's), the other the companion's.
  void showBothViews() {
    compose(scenario(workspace()));
    start();
    ThreadView first = showView();
    item_ = first.item;
    bridge_ = first.bridge;
    firstCommands_ = first.commands;
    view_ = first.page;
    window_ = std::move(first.window);
    other_ = showView();
  }

  std::shared_ptr<ConversationWebItemCommandItem> firstCommands_;
  ThreadView other_;
};

TEST_F(ConversationThreadViewsTest, AnApprovalAnsweredInOneViewShowsTheSameAnswerInTheOther) {
  showBothViews();
  // The turn is started in the other view; its approval shows in both.
  const auto live = [](const std::string& card) {
    return card.starts_with("Run this command?||") && card.find("Deny") != std::string::npos;
  };
  // Both pages have resumed the thread (their composers open) before the turn starts.
  const auto open = [](const std::string& disabled) { return disabled == "false"; };
  ASSERT_EQ(waitFor("document.querySelector('.send').disabled", open), "false");
  ASSERT_EQ(waitInOther("document.querySelector('.send').disabled", open), "false");
  ASSERT_TRUE(testing::awaitPageCall(other_.page, "const input = document.querySelector('.composer-input'); input.value = 'Build the release';"
                                         " document.querySelector('form.composer').requestSubmit(); return true;"));
  const std::string shownLive = waitInOther(kApprovalCard, live);
  ASSERT_TRUE(live(shownLive)) << shownLive;
  ASSERT_TRUE(live(waitFor(kApprovalCard, live)));

  call("document.querySelector('.request .button.primary').click(); return true;");

  EXPECT_EQ(waitFor(kApprovalCard, [](const std::string& card) { return card.find("||") == std::string::npos; }),
            "Run this command?|Allowed|");
  EXPECT_EQ(waitInOther(kApprovalCard, [](const std::string& card) { return card.find("||") == std::string::npos; }),
            "Run this command?|Allowed|")
      << "the other view keeps the approval live, or names its answer in another word";
  ASSERT_TRUE(testing::runMainLoopUntil(
      [&] { return standInReceivedCount(R"({"id":41,"result":{"decision":"accept"}})") == 1; }, 30s));
  // The other view's page as drawn, for a person to look at.
  if (const char* folder = std::getenv("CT_SCREENSHOT_DIR")) {
    GdkTexture* picture = nullptr;
    webkit_web_view_get_snapshot(
        other_.page, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          *static_cast<GdkTexture**>(data) = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        },
        &picture);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return picture != nullptr; }, 30s));
    gdk_texture_save_to_png(picture, (std::string(folder) + "/approval-answered-in-other-view.png").c_str());
    g_object_unref(picture);
  }
}

TEST_F(ConversationThreadViewsTest, AThreadArchivedElsewhereIsLeftByEveryViewOfItAndNoOther) {
  showBothViews();
  ASSERT_EQ(waitFor("document.querySelector('.send').disabled", [](const std::string& v) { return v == "false"; }), "false");
  int left = 0;
  bridge_->setThreadArchivedHandler([&] { ++left; });
  other_.bridge->setThreadArchivedHandler([&] { ++left; });
  const HomeThreadManagementService management(AgentRuntimeService{bus_}, systemClock_);

  ASSERT_TRUE(await(management.perform(HomeThreadManagementOperation::archive, *ThreadID::initValidatingAppServerValue("thread-2"))));
  testing::runMainLoopFor(300ms);
  EXPECT_EQ(left, 0) << "another thread's archive is left alone";

  ASSERT_TRUE(await(management.perform(HomeThreadManagementOperation::archive, *ThreadID::initValidatingAppServerValue("thread-1"))));
  EXPECT_TRUE(testing::runMainLoopUntil([&] { return left == 2; }, 30s)) << "views left: " << left;
}

}  // namespace
}  // namespace wayfern
