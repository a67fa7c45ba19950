#include "app/shell/application/testing/conversation_window_fixture.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <boost/asio/strand.hpp>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/api/macos_corvane_api_client.hpp"
#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"
#include "app/account/native_sign_in/macos_corvane_native_authenticator.hpp"
#include "app/account/account_client/response_feedback/macos_response_feedback.hpp"
#include "app/companion/desktop/window_chrome/macos_toolbarless_full_size_window_chrome.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/shell/composition/conversation_item_composition.hpp"
#include "app/shell/composition/conversation_history_composition.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/keychain/simulated_keychain.hpp"

namespace wayfern::testing {

using namespace std::chrono_literals;

namespace {

std::string quoted(const std::string& text) { return foundation::writeJson(foundation::Json(text)).value(); }

}  // namespace

ConversationWindowFixture::ConversationWindowFixture()
    : locations_(platform::Environment::of({{"XDG_DATA_HOME", (directory_.path() / "data").string()},
                                            {"XDG_CONFIG_HOME", (directory_.path() / "config").string()},
                                            {"XDG_RUNTIME_DIR", (directory_.path() / "run").string()}})),
      workspaceID_{foundation::Uuid::random()} {
  std::filesystem::create_directories(directory_.path() / "run");
  std::filesystem::permissions(directory_.path() / "run", std::filesystem::perms::owner_all);
}

ConversationWindowFixture::~ConversationWindowFixture() {
  if (window_ != nullptr) gtk_window_destroy(window_);
  runMainLoopFor(200ms);
  view_ = nullptr;
  // A page's bridge can end in main-loop work still under way, whose commands hold the account service;
  // the service joins its keychain thread as it goes, which the main loop may not wait for, so it goes
  // here once that work has let go of it, however long a loaded machine takes.
  conversationView_.reset();
  history_.reset();
  items_.reset();
  if (account_) {
    EXPECT_TRUE(runMainLoopUntil([&] { return account_.use_count() == 1; }, foundation::testing::kWaitLimit))
        << "the account service is still held after the conversations went";
  }
}

std::string ConversationWindowFixture::workspace() const {
  return (agentWorkspacesRoot(locations_).value() / ConversationItemComposition::kWorkspaceApplicationFolder /
          workspaceID_.directoryName())
      .string();
}

std::string ConversationWindowFixture::scenario() const {
  const std::string thread = R"({"id": "thread-1", "cwd": )" + quoted(workspace()) +
                             R"(, "name": "Tidy the notes", "preview": "Tidy the notes", "recencyAt": 20, "status": {"type": "idle"}})";
  return R"({"rules": [
    {"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge": {"thread": )" + thread +
         R"(, "cwd": )" + quoted(workspace()) + R"(}}, {"op": "notify", "method": "thread/started", "params": {"thread": )" +
         thread + R"(}}]},
    {"on": "request", "method": "turn/start", "do": [{"op": "streamReply", "deltas": ["Hello", " from the", " stand-in", " runtime."]}]},
    {"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "result": {"data": [], "nextCursor": null}}]},
    {"on": "request", "method": "thread/list", "do": [{"op": "respond", "result": {"data": [)" + thread +
         R"(], "nextCursor": null}}]}]})";
}

CorvaneAccountAccess ConversationWindowFixture::composeAccount(bool signedIn) {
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
  EXPECT_EQ(accountState(), signedIn ? CorvaneAccountState::Case::ready : CorvaneAccountState::Case::signedOut);
  return CorvaneAccountAccess{service};
}

void ConversationWindowFixture::showWindow(bool signedIn) {
  compose(scenario());
  const auto identity = start();
  const auto goneThreads = std::make_shared<ConversationHistoryDeletedThreads>();
  feedback_ = std::make_shared<MacOSResponseFeedback>(
      io_.get_executor(), stand_ins::AccountServiceStandIn::webBaseURL(),
      sessionReaching(accountService_, MacOSResponseFeedback::sessionConfiguration()), feedbackDefaults_);
  items_ = std::make_unique<ConversationItemComposition>(ConversationItemComposition::Inputs{
      .runtime = AgentRuntimeService{bus_},
      .settings = makeSettingsAccess(locations_, io_.get_executor(), io_.get_executor(), goneThreads),
      .accounts = composeAccount(signedIn),
      .locations = &locations_,
      .clock = &systemClock_,
      .blocking = &encoding_,
      .newWorkspaceID = [this] { return workspaceID_; }}, feedback_);
  auto history = composeConversationHistory(locations_, AgentRuntimeService{bus_}, io_.get_executor(), systemClock_,
                                            goneThreads);
  // As the application composes it: its shown conversations are the item composition's.
  history_ = std::make_shared<HomeViewModel>(HomeViewModel::Dependencies{
      .mainExecutor = GLibMainContextExecutor{},
      .conversationHistory = history.catalog,
      .conversationHistoryListChanges = history.listChanges,
      .managementService = HomeThreadManagementService(AgentRuntimeService{bus_}, systemClock_),
      .conversations = composeHistoryConversations(items_, foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES"),
                                                   [] { return WayfernLanguage::english; })});
  history_->startHistoryChangeObservation();
  conversationView_ = std::make_unique<ConversationWindowView>(ConversationWindowView::Dependencies{
      .model = history_,
      .runtime = AgentRuntimeService{bus_},
      .runtimeExecutor = io_.get_executor(),
      .recoveryHandler = {},
      .settingsPresentation = {},
      .settingsExecutor = {},
      .openHome = [this] { ++homeOpenings_; },
      .titleChanged = {},
      // A new task's page is ready within the suite's wait on a loaded machine, not within a person's 3 s.
      .composerFocusWindow = foundation::testing::kWaitLimit});
  conversationView_->setLaunchState(AgentRuntimeLaunchState::ready(identity));
  window_ = GTK_WINDOW(gtk_window_new());
  gtk_window_set_default_size(window_, 1080, 620);
  // In the window's chrome, as the application shows it: its title buttons lie over the header bar.
  gtk_window_set_child(window_, MacOSToolbarlessFullSizeWindowChrome::embed(conversationView_->widget()));
  gtk_window_present(window_);
}

void ConversationWindowFixture::startNewTask() {
  conversationView_->openNewConversation();
  ASSERT_NE(conversationView_->surface(), nullptr);
  view_ = conversationView_->surface()->webView();
}

void ConversationWindowFixture::holdForScreenshot() {
  if (const char* hold = std::getenv("CT_WINDOW_TEST_HOLD_MS")) runMainLoopFor(std::chrono::milliseconds(std::atoi(hold)));
}

std::string ConversationWindowFixture::agentAnswers() {
  return waitFor("[...document.querySelectorAll('.entry-agent .markdown')].map((e) => e.textContent.trim()).join('|')",
                 [](const std::string& value) { return value.find("runtime.") != std::string::npos; });
}

bool ConversationWindowFixture::historyLists(const std::string& threadID) {
  for (const auto& summary : history_->historyThreads()) {
    if (summary.id.rawValue() == threadID) return true;
  }
  return false;
}

std::size_t ConversationWindowFixture::openItemCount() const { return items_->openItemCount(); }

bool ConversationWindowFixture::retireAll() {
  bool retired = false;
  items_->retireAll([&] { retired = true; });
  return runMainLoopUntil([&] { return retired; }, 30s);
}

bool ConversationWindowFixture::signIn() { return await(account_->signIn(CorvaneNativeLoginLocale::english)).has_value(); }

CorvaneAccountState::Case ConversationWindowFixture::accountState() { return await(account_->state()).kind(); }

std::future<bool> ConversationWindowFixture::handleSignInCallback(std::string url) {
  return launch(authenticator_->handleCallbackURL(std::move(url)));
}

}  // namespace wayfern::testing
