#pragma once
// The conversation window over the home view model on the real history catalog and bus, whose child is
// the stand-in runtime answering "thread/list" with scripted pages over real pipes; the model shows
// threads in real web items. GTK runs in this thread under Xvfb.
#include "app/conversation/window/conversation_window_view.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/conversation/conversation_item/conversation_web_item_history_conversation.hpp"
#include "app/conversation/history_catalog/services/conversation_history_catalog.hpp"
#include "app/conversation/history_catalog/services/conversation_history_list_changes.hpp"
#include "app/conversation/history_list/views/home_history_search_field.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/conversation/page_bridge/archive/testing/conversation_web_bundle_fixture.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_kit_warmup.hpp"
#include "app/conversation/desktop_services/url_opening/macos_conversation_external_url_opener.hpp"
#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"
#include "platform/desktop/gtk/testing/widget_picture.hpp"

namespace wayfern::testing {

using namespace std::chrono_literals;
using foundation::testing::readTestFile;
using foundation::testing::writeTestFile;

inline std::string windowThreadRecord(int index) {
  return fmt::format(R"({{"id": "thread-{0}", "cwd": "/home/user", "name": "Thread {0}", "preview": "p{0}", "recencyAt": {1}, "status": {{"type": "idle"}}}})",
                     index, 100'000 - index);
}

// Answers the next "thread/list" once with threads [from, to) and the cursor.
inline std::string windowPageRule(int from, int to, std::optional<std::string> cursor) {
  std::string data;
  for (int index = from; index < to; ++index) data += (data.empty() ? "" : ",") + windowThreadRecord(index);
  return fmt::format(R"({{"on": "request", "method": "thread/list", "times": 1, "do": [{{"op": "respond", "result": {{"data": [{}], "nextCursor": {}}}}}]}})",
                     data, cursor ? "\"" + *cursor + "\"" : "null");
}

// Every later "thread/list": no threads.
constexpr const char* kEmptyListRule =
    R"({"on": "request", "method": "thread/list", "do": [{"op": "respond", "result": {"data": [], "nextCursor": null}}]})";

// The page reports its document ready to the bridge once loaded.
constexpr const char* kWindowPageHTML = R"(<!doctype html><html><head><meta charset="utf-8">
<script src="WayfernConversation.js"></script></head><body>conversation</body></html>)";
constexpr const char* kWindowPageScript = R"(
window.addEventListener('load', () => window.webkit.messageHandlers.wayfernConversation.postMessage(
  {kind: 'documentReady', generation: window.WayfernDocumentGeneration}));
)";

inline bool containsLabel(GtkWidget* widget, const std::string& text) {
  if (GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget) && text == gtk_label_get_text(GTK_LABEL(widget))) return true;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (containsLabel(child, text)) return true;
  }
  return false;
}

class ConversationWindowViewTest : public testing::RunningBusFixture {
 protected:
  ConversationWindowViewTest() {
    testing::startGtkOnce();
    writeTestFile(directory_.path() / "Resources" / "WayfernConversation.html", kWindowPageHTML);
    writeTestFile(directory_.path() / "Resources" / "WayfernConversation.js", kWindowPageScript);
    testing::writeConversationWebChunks(directory_.path() / "Resources", testing::ConversationWebChunks{});
  }

  ~ConversationWindowViewTest() override {
    if (window_) gtk_window_destroy(window_);
    view_.reset();
    model_.reset();
    runMainLoopFor(50ms);
  }

  void openWindow(const std::vector<std::string>& rules) {
    startRuntime(rules);
    showWindow();
  }

  // The stand-in runtime with its rules, the bus and the history model over them.
  void startRuntime(const std::vector<std::string>& rules) {
    std::string joined;
    for (const auto& rule : rules) joined += (joined.empty() ? "" : ",") + rule;
    compose("{\"rules\": [" + joined + "]}");
    identity_ = start();
    std::filesystem::create_directories(directory_.path() / "AgentWorkspaces");
    auto catalog = std::make_shared<ConversationHistoryCatalog>(
        io_.get_executor(),
        ConversationHistoryCatalogLoader(bus_,
                                         ConversationHistoryWorkspaceResolver::available(
                                             std::make_shared<FileSystemConversationHistoryWorkspaceResolver>(
                                                 directory_.path() / "AgentWorkspaces")),
                                         clock_));
    auto conversations = std::make_shared<ConversationWebItemHistoryConversations>(
        [this](const std::optional<ThreadID>& thread, const std::optional<std::filesystem::path>&,
               std::function<void(const ThreadID&)>, std::function<CompanionConversationNewTaskRequestOutcome()>)
            -> ConversationWebItemHistoryConversation::Parts {
          if (!makesConversations_) return {};
          auto item = ConversationWebItem::make({pageResources_, thread ? std::optional(thread->rawValue()) : std::nullopt,
                                                 std::nullopt, [] { return WayfernLanguage::english; },
                                                 std::make_shared<MacOSConversationExternalURLOpener>(), warmup_});
          item->setBridgeMessageHandler([this](const foundation::Json& body) { pageMessages_.push_back(body); });
          return {item, nullptr, [this, item] { retired_.push_back(item->threadID().value_or("new")); }};
        });
    model_ = std::make_shared<HomeViewModel>(
        HomeViewModel::Dependencies{.mainExecutor = GLibMainContextExecutor{},
                                    .conversationHistory = catalog,
                                    .conversationHistoryListChanges = nullptr,
                                    .managementService = HomeThreadManagementService(AgentRuntimeService{bus_}, clock_),
                                    .conversations = conversations});
    model_->addObserver([this] {
      const bool loading = model_->historyState().kind == HomeThreadCollectionState::Case::loading;
      if (loading && !wasLoading_) loadsStarted_.push_back(std::chrono::steady_clock::now());
      wasLoading_ = loading;
    });
  }

  // A new window over the model, as the application opens one.
  void showWindow() {
    view_ = std::make_unique<ConversationWindowView>(ConversationWindowView::Dependencies{
        .model = model_,
        .runtime = AgentRuntimeService{bus_},
        .runtimeExecutor = io_.get_executor(),
        .recoveryHandler = {},
        .settingsPresentation = {},
        .settingsExecutor = {},
        .openHome = {},
        .titleChanged = [this](const std::string& title) { titles_.push_back(title); }});
    view_->setLaunchState(AgentRuntimeLaunchState::ready(identity_));
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 1080, 620);
    gtk_window_set_child(window_, view_->widget());
    gtk_window_present(window_);
  }

  // With CT_SCREENSHOT_DIR set, the widget as drawn on screen into <dir>/<name>.png (to look at).
  static void saveScreenshot(GtkWidget* widget, const std::string& name) {
    platform::testing::saveWidgetPicture(widget, name + ".png");
  }

  // Archives through the model, as the window does, and waits for the answer.
  std::optional<bool> archiveThroughTheModel(const ConversationHistorySummary& summary) {
    auto archived = std::make_shared<std::optional<bool>>();
    model_->spawn([](std::shared_ptr<HomeViewModel> model, ConversationHistorySummary row,
                     std::shared_ptr<std::optional<bool>> result) -> boost::asio::awaitable<void> {
      *result = co_await model->archiveHistoryThread(std::move(row), "");
    }(model_, summary, archived), "test archive");
    runMainLoopUntil([&] { return archived->has_value(); }, 30s);
    return *archived;
  }

  GListModel* rows() const { return G_LIST_MODEL(gtk_list_view_get_model(GTK_LIST_VIEW(view_->historyList().listView()))); }
  unsigned rowCount() const { return g_list_model_get_n_items(rows()); }
  // Where a person types a search: the shared search field's text.
  GtkWidget* searchText() const { return HomeHistorySearchField::of(view_->historyList().searchField())->text(); }

  std::vector<VadedJSONValue> listRequests() const { return requests("thread/list"); }

  // The params of every request of `method` the stand-in runtime received, in order.
  std::vector<VadedJSONValue> requests(std::string_view method) const {
    std::vector<VadedJSONValue> params;
    if (!std::filesystem::exists(standInFile("received.jsonl"))) return params;
    std::istringstream lines(readTestFile(standInFile("received.jsonl")));
    for (std::string line; std::getline(lines, line);) {
      auto message = foundation::readJson(line);
      if (message && message->findString("method") && *message->findString("method") == method) {
        params.push_back(*message->find("params"));
      }
    }
    return params;
  }

  VadedAppServerProcessIdentity identity_{};
  std::shared_ptr<HomeViewModel> model_;
  std::unique_ptr<ConversationWindowView> view_;
  GtkWindow* window_ = nullptr;
  std::vector<std::string> titles_;
  std::vector<foundation::Json> pageMessages_;
  std::vector<std::chrono::steady_clock::time_point> loadsStarted_;
  bool wasLoading_ = false;
  std::vector<std::string> retired_;  // the thread (or "new") of every item the model released
  bool makesConversations_ = true;
  std::filesystem::path pageResources_ = directory_.path() / "Resources";
  ConversationWebKitWarmup* warmup_ = nullptr;  // the warmed view a new conversation takes, if any
};

}  // namespace wayfern::testing
