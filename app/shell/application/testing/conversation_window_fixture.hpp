#pragma once
// The conversation window as the application composes it, for tests and figures: the window view over the
// history catalog, its items made through the application's item composition over the real bus (the
// stand-in runtime), the real account service against the account service stand-in over HTTPS, real
// settings and workspace folders in a temporary home. The stand-in makes thread-1 in the new
// conversation's workspace and answers every turn with a streamed reply.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/api/macos_corvane_api_client.hpp"
#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"
#include "app/account/native_sign_in/macos_corvane_native_authenticator.hpp"
#include "app/conversation/history_catalog/conversation_history_thread_presence.hpp"
#include "app/conversation/page_bridge/item_bridge/glib_main_context_executor.hpp"
#include "app/conversation/page_bridge/item_bridge/testing/conversation_page_fixture.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "app/shell/application/conversation_window_items.hpp"
#include "app/shell/composition/conversation_history_composition.hpp"
#include "platform/application_locations.hpp"
#include "platform/keychain/simulated_keychain.hpp"

namespace wayfern::testing {

using namespace std::chrono_literals;

inline std::string quoted(const std::string& text) { return foundation::writeJson(foundation::Json(text)).value(); }

class ConversationWindowFixture : public ConversationPageFixture {
 protected:
  ConversationWindowFixture()
      : locations_(platform::Environment::of({{"XDG_DATA_HOME", (directory_.path() / "data").string()},
                                              {"XDG_CONFIG_HOME", (directory_.path() / "config").string()},
                                              {"XDG_RUNTIME_DIR", (directory_.path() / "run").string()}})) {
    std::filesystem::create_directories(directory_.path() / "run");
    std::filesystem::permissions(directory_.path() / "run", std::filesystem::perms::owner_all);
  }

  ~ConversationWindowFixture() override {
    if (window_ != nullptr) gtk_window_destroy(window_);
    runMainLoopFor(200ms);
    view_ = nullptr;
  }

  // The folder the new conversation's workspace gets, which the stand-in reports as the thread's.
  std::string workspace() const {
    return (agentWorkspacesRoot(locations_).value() / ConversationItemComposition::kWorkspaceApplicationFolder /
            workspaceID_.directoryName())
        .string();
  }

  // Makes thread-1 in the workspace, answers every turn with a streamed reply, and lists no thread until
  // the first history load has been answered.
  virtual std::string scenario() const {
    const std::string thread = R"({"id": "thread-1", "cwd": )" + quoted(workspace()) +
                               R"(, "name": "Tidy the notes", "preview": "Tidy the notes", "recencyAt": 20, "status": {"type": "idle"}})";
    return R"({"rules": [
      {"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge": {"thread": )" + thread +
           R"(, "cwd": )" + quoted(workspace()) + R"(}}]},
      {"on": "request", "method": "turn/start", "do": [{"op": "streamReply", "deltas": ["Hello", " from the", " stand-in", " runtime."]}]},
      {"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "result": {"data": [], "nextCursor": null}}]},
      {"on": "request", "method": "thread/list", "do": [{"op": "respond", "result": {"data": [)" + thread +
           R"(], "nextCursor": null}}]}]})";
  }

  // The account service, reaching the stand-in over HTTPS; signed in when the keychain holds the credential
  // the stand-in issued. A sign-in opens its page with `urlOpener_` (none unless a test sets one).
  CorvaneAccountAccess composeAccount(bool signedIn) {
    auto keychain = std::make_shared<platform::SimulatedKeychain>();
    auto credentials = std::make_shared<MacOSCorvaneCredentialStore>(keychain, std::string(kCorvaneCredentialProductionAccount));
    if (signedIn) {
      EXPECT_TRUE(credentials->saveCredential(
          {std::string(stand_ins::AccountServiceStandIn::kIssuedAccessToken), std::nullopt, std::nullopt, std::nullopt}));
    }
    const auto executor = io_.get_executor();
    auto client = std::make_shared<MacOSCorvaneAPIClient>(executor, standInIdentity(), "1.4.0",
                                                          sessionReaching(accountService_));
    auto broker = std::make_shared<MacOSCorvaneCredentialBroker>(executor, credentials, client);
    auto devices = std::make_shared<MacOSCorvaneDeviceIdentifierStore>(keychain, std::string(kCorvaneDeviceIdentifierProductionAccount));
    authenticator_ = std::make_shared<MacOSCorvaneNativeAuthenticator>(
        executor, MacOSCorvaneNativeAuthenticator::Dependencies{standInIdentity(), client, broker, devices, urlOpener_,
                                                                &systemClock_});
    auto service = CorvaneAccountService::create(executor, {client, authenticator_, broker, devices});
    account_ = service;
    (void)await(service->refresh());
    EXPECT_EQ(await(service->state()).kind(),
              signedIn ? CorvaneAccountState::Case::ready : CorvaneAccountState::Case::signedOut);
    return CorvaneAccountAccess{service};
  }

  // The window as the application shows it, with the runtime ready.
  void showWindow(bool signedIn) {
    compose(scenario());
    const auto identity = start();
    items_ = std::make_unique<ConversationItemComposition>(ConversationItemComposition::Inputs{
        .runtime = AgentRuntimeService{bus_},
        .settings = makeSettingsAccess(locations_, io_.get_executor(), io_.get_executor(),
                                       std::make_shared<ConversationHistoryDeletedThreads>()),
        .accounts = composeAccount(signedIn),
        .locations = &locations_,
        .clock = &systemClock_,
        .blocking = &encoding_,
        .newWorkspaceID = [this] { return workspaceID_; }});
    auto history = composeConversationHistory(locations_, AgentRuntimeService{bus_}, io_.get_executor(), systemClock_);
    history_ = std::make_shared<ConversationHistoryListModel>(boost::asio::make_strand(io_.get_executor()), history.catalog);
    conversationView_ = std::make_unique<ConversationWindowView>(ConversationWindowView::Dependencies{
        .model = history_,
        .runtime = AgentRuntimeService{bus_},
        .runtimeExecutor = io_.get_executor(),
        .recoveryHandler = {},
        .makeConversation =
            [source = ConversationWindowItemSource{items_.get(), CT_CONVERSATION_PAGE_RESOURCES,
                                                   [] { return WayfernLanguage::english; }}](
                const ConversationHistorySummary* thread, std::function<void()> threadStarted) {
              return makeWindowConversation(source, thread, std::move(threadStarted));
            },
        .openHome = {},
        .titleChanged = {}});
    conversationView_->setLaunchState(AgentRuntimeLaunchState::ready(identity));
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 1080, 620);
    gtk_window_set_child(window_, conversationView_->widget());
    gtk_window_present(window_);
  }

  // New Task: the window shows a new conversation, whose page the helpers of the fixture then reach.
  void startNewTask() {
    conversationView_->openNewConversation();
    ASSERT_NE(conversationView_->surface(), nullptr);
    view_ = conversationView_->surface()->webView();
  }

  // For screenshots of the held conversation: CT_WINDOW_TEST_HOLD_MS keeps the window as it is that long.
  static void holdForScreenshot() {
    if (const char* hold = std::getenv("CT_WINDOW_TEST_HOLD_MS")) runMainLoopFor(std::chrono::milliseconds(std::atoi(hold)));
  }

  std::string agentAnswers() {
    return waitFor("[...document.querySelectorAll('.entry-agent .markdown')].map((e) => e.textContent.trim()).join('|')",
                   [](const std::string& value) { return value.find("runtime.") != std::string::npos; });
  }

  bool historyLists(const std::string& threadID) {
    for (const auto& summary : history_->threads()) {
      if (summary.id.rawValue() == threadID) return true;
    }
    return false;
  }

  bool retireAll() {
    bool retired = false;
    boost::asio::co_spawn(GLibMainContextExecutor{}, items_->retireAll(), [&](std::exception_ptr) { retired = true; });
    return runMainLoopUntil([&] { return retired; }, 30s);
  }

  stand_ins::AccountServiceStandIn accountService_;
  std::shared_ptr<DesktopURLOpening> urlOpener_;
  std::shared_ptr<MacOSCorvaneNativeAuthenticator> authenticator_;
  std::shared_ptr<CorvaneAccountService> account_;
  platform::ApplicationLocations locations_;
  AgentWorkspaceID workspaceID_{foundation::Uuid::random()};
  std::unique_ptr<ConversationItemComposition> items_;
  std::shared_ptr<ConversationHistoryListModel> history_;
  std::unique_ptr<ConversationWindowView> conversationView_;
  GtkWindow* window_ = nullptr;
};

}  // namespace wayfern::testing
