// The VodiDUD page's model over the real VodiDUD model service: the scripted sign-in program as a real
// child over pipes, the stand-in relay, the keychain of a private Secret Service, and the real account
// service over the account service stand-in (HTTPS) for the maker account check.
#include "app/settings_window/vodidud/settings_vodidud_page_model.hpp"

#include <gtest/gtest.h>

#include <boost/asio/strand.hpp>

#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/account/account_services/testing/vodidud_program_sign_in.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/settings_window/vodidud/testing/vodidud_page_testing.hpp"
#include "app/account/vodidud_connection/macos_vodidud_login_process.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/oauth_issuer/stand_in_issuer.hpp"
#include "stand_ins/vodidud_backend/vodidud_backend_stand_in.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::LoggedEvent;
using testing::ScopedRecordingClient;
using testing::VodiDUDServiceWorld;

const std::string& kPageSignInPage = testing::kVodiDUDPageSignInPage;

std::string pageConnectedLine(const std::string& extra = "") { return testing::vodidudPageConnectedLine(extra); }

std::vector<LoggedEvent> pageEvents(const ScopedRecordingClient& client) { return client->eventsWithoutStamps(); }

std::vector<std::string> pageEventNames(const ScopedRecordingClient& client) {
  std::vector<std::string> names;
  for (const auto& event : pageEvents(client)) names.push_back(event.name);
  return names;
}

class SettingsVodiDUDPageModelTest : public ::testing::Test {
 protected:
  ~SettingsVodiDUDPageModelTest() override {
    if (model_) model_->disappear();
    model_.reset();
    accounts_.stop();
  }

  void prepareService() { testing::prepareVodiDUDPageService(*world_); }
  CorvaneAccountAccess makerAccount(bool signedIn) { return testing::vodidudPageMakerAccount(accounts_, signedIn); }

  void makeModel(CorvaneAccountAccess access, bool withService = true) {
    main_.emplace(boost::asio::make_strand(world_->service().strand().get_inner_executor()));
    model_ = SettingsVodiDUDPageModel::create(
        {*main_, withService ? sharedService() : nullptr, std::move(access),
         [this](SettingsBugReportRequest request) { reports_.push_back(std::move(request)); }, {"en_US", "UTC"}});
  }

  std::shared_ptr<VodiDUDModelServiceActor> sharedService() {
    return std::static_pointer_cast<VodiDUDModelServiceActor>(world_->service().shared_from_this());
  }

  void waitUntilIdle() {
    world_->runUntil([&] { return !model_->operationID().has_value(); });
  }

  // The model on its main executor, with the events of the maker sign-in left behind.
  void makeModelAfterSignIn(const ScopedRecordingClient& client) {
    makeModel(makerAccount(true));
    client->clear();
  }

  // Shows the page and clicks Connect; the sign-in program then waits in the browser for a minute.
  void startConnectWaitingInTheBrowser(const ScopedRecordingClient& client) {
    prepareService();
    world_->script("login", "line {\"state\":\"authorizing\",\"authorizationURL\":\"" + kPageSignInPage + "\"}\nsleep 60000\n");
    makeModelAfterSignIn(client);
    model_->appear();
    model_->connect();
  }

  std::unique_ptr<VodiDUDServiceWorld> world_ = std::make_unique<VodiDUDServiceWorld>();
  testing::HomeAccountWorld accounts_;
  std::optional<boost::asio::strand<boost::asio::any_io_executor>> main_;
  std::shared_ptr<SettingsVodiDUDPageModel> model_;
  std::vector<SettingsBugReportRequest> reports_;
};

TEST_F(SettingsVodiDUDPageModelTest, WithoutAServiceThePageShowsTheRuntimeFailureAndOnlyLogsClicks) {
  const ScopedRecordingClient client;
  makeModel(CorvaneAccountAccess{CorvaneAccountCompositionFailure::environmentConfigurationMissing()}, false);
  model_->appear();
  EXPECT_EQ(model_->failure(), "runtimeUnavailable");
  auto content = model_->content();
  EXPECT_EQ(content.statusKey, "settings.vodidud.notConnected");
  EXPECT_EQ(failureMessageKey(*content.failureRows.shownFailureCode), "settings.vodidud.error.runtime");
  EXPECT_FALSE(content.isPrimaryButtonEnabled);
  EXPECT_FALSE(content.showsDisconnect);

  model_->connect();
  model_->disconnect();
  model_->cancelConnection();
  EXPECT_FALSE(model_->operationID().has_value());
  EXPECT_EQ(model_->failure(), "runtimeUnavailable") << "no operation started, so nothing cleared it";
  EXPECT_EQ(pageEvents(client),
            (std::vector<LoggedEvent>{{"vodidud_connect_clicked", {{"mode", "connect"}, {"surface", "settings"}}},
                                      {"vodidud_disconnect_clicked", {{"surface", "settings"}}},
                                      {"vodidud_connect_cancel_clicked", {{"surface", "settings"}}}}));

  model_->reportFailure();
  ASSERT_EQ(reports_.size(), 1U);
  EXPECT_NE(reports_[0].draft.details.find(
                "Phase: notConnected\nFailure: runtimeUnavailable\nAdditional diagnostic not collected"),
            std::string::npos)
      << reports_[0].draft.details;
  EXPECT_EQ(reports_[0].source, "settings");
  EXPECT_EQ(reports_[0].languageIdentifier, "en_US");
}

TEST_F(SettingsVodiDUDPageModelTest, AConnectGoesBusyEndsConnectedWithTheAccountAndRefreshesTheUsage) {
  const ScopedRecordingClient client;
  prepareService();
  world_->script("login", "line {\"state\":\"authorizing\",\"authorizationURL\":\"" + kPageSignInPage + "\"}\n" +
                             pageConnectedLine());
  world_->script("usage", pageConnectedLine(R"(,"rateLimits":[{"limit_id":"vaded","limit_name":"Weekly",)"
                                           R"("primary":{"used_percent":57.6,"window_minutes":300,"resets_at":1797777000}}])"));
  makeModelAfterSignIn(client);
  int changes = 0;
  model_->addObserver([&] { ++changes; });
  model_->appear();
  world_->runUntil([&] { return model_->snapshot().credentialStatusKnown; });
  EXPECT_EQ(model_->content().primaryButtonKey, "settings.vodidud.connect");

  model_->connect();
  EXPECT_TRUE(model_->operationID().has_value()) << "busy at once";
  EXPECT_TRUE(model_->content().isBusy);
  waitUntilIdle();
  EXPECT_FALSE(model_->failure().has_value());
  EXPECT_EQ(world_->openedPages, std::vector<std::string>{kPageSignInPage});

  // The phase turned "connected": the usage is asked for once more and shows.
  world_->runUntil([&] { return model_->snapshot().rateLimits.has_value(); });
  const auto content = model_->content();
  EXPECT_EQ(content.statusKey, "settings.vodidud.connected");
  EXPECT_EQ(content.email, "person@example.test");
  EXPECT_EQ(content.plan, "plus");
  EXPECT_EQ(content.primaryButtonKey, "settings.vodidud.reauthorize");
  EXPECT_TRUE(content.showsDisconnect);
  ASSERT_EQ(content.usage.size(), 1U);
  EXPECT_EQ(content.usage[0].name, "Weekly");
  EXPECT_EQ(content.usage[0].primary->remainingText, "42%");
  EXPECT_EQ(content.usage[0].primary->resetsAtText, "Dec 20, 2026, 2:30\u202fPM");
  EXPECT_GT(changes, 0);

  EXPECT_EQ(pageEvents(client),
            (std::vector<LoggedEvent>{
                {"vodidud_connect_clicked", {{"mode", "connect"}, {"surface", "settings"}}},
                {"model_service_connect_succeeded",
                 {{"mode", "connect"}, {"surface", "settings"}, {"operation", "connect_succeeded"}, {"model_service", "vodidud"}}}}));

  // Connected, the same button re-authorises.
  model_->connect();
  waitUntilIdle();
  EXPECT_EQ(pageEvents(client)[2], (LoggedEvent{"vodidud_connect_clicked", {{"mode", "reauthorize"}, {"surface", "settings"}}}));
}

TEST_F(SettingsVodiDUDPageModelTest, CancelDuringAConnectLogsTheCancelOnlyAndShowsNoFailure) {
  const ScopedRecordingClient client;
  startConnectWaitingInTheBrowser(client);
  const auto connectID = model_->operationID();
  world_->runUntil([&] { return !world_->openedPages.empty() && model_->snapshot().phase == "connecting"; });
  EXPECT_TRUE(model_->content().isBusy);

  model_->cancelConnection();
  EXPECT_NE(model_->operationID(), connectID) << "the cancel is the operation now";
  waitUntilIdle();
  world_->runUntil([&] { return model_->snapshot().phase == "notConnected"; });
  world_->settle();
  EXPECT_FALSE(model_->failure().has_value());
  EXPECT_EQ(pageEventNames(client), (std::vector<std::string>{"vodidud_connect_clicked", "vodidud_connect_cancel_clicked",
                                                              "model_service_connect_cancelled"}));
  EXPECT_EQ(pageEvents(client)[2].parameters.at("mode"), foundation::Json("connect"));
}

// Cancel the moment the page shows "connecting": the service may not have started the sign-in program
// yet, and the cancel must still end the connect rather than leave the program to run out its time.
TEST_F(SettingsVodiDUDPageModelTest, ACancelAsSoonAsConnectingShowsEndsTheConnect) {
  const ScopedRecordingClient client;
  startConnectWaitingInTheBrowser(client);
  world_->runUntil([&] { return model_->snapshot().phase == "connecting"; });
  model_->cancelConnection();
  waitUntilIdle();
  world_->runUntil([&] { return model_->snapshot().phase == "notConnected"; });
  world_->settle();
  EXPECT_FALSE(model_->content().isBusy);
  EXPECT_FALSE(model_->failure().has_value());
  EXPECT_FALSE(model_->snapshot().failureCode.has_value()) << *model_->snapshot().failureCode;
  // The connect ended, so a new one starts rather than failing busy.
  world_->script("login", pageConnectedLine());
  model_->connect();
  waitUntilIdle();
  EXPECT_FALSE(model_->failure().has_value()) << *model_->failure();
  EXPECT_EQ(world_->state().phase, "connected");
  EXPECT_EQ(pageEventNames(client),
            (std::vector<std::string>{"vodidud_connect_clicked", "vodidud_connect_cancel_clicked", "model_service_connect_cancelled",
                                      "vodidud_connect_clicked", "model_service_connect_succeeded"}));
}

TEST_F(SettingsVodiDUDPageModelTest, AConnectFailsBeforeTheServiceWithoutAMakerAccount) {
  const struct {
    const char* name;
    bool accessAvailable;
    const char* code;
    const char* failureCode;
    const char* message;
  } cases[] = {
      {"no access", false, "credentialUnavailable", "credentialUnavailable",
       "Wayfern.VodiDUDConnectionFailure.credentialUnavailable"},
      {"nobody signed in", true, "corvaneAuthenticationRequired", "", ""},
  };
  prepareService();
  world_->script("login", pageConnectedLine());
  for (const auto& [name, accessAvailable, code, failureCode, message] : cases) {
    const ScopedRecordingClient client;
    makeModel(accessAvailable ? makerAccount(false)
                              : CorvaneAccountAccess{CorvaneAccountCompositionFailure::environmentConfigurationMissing()});
    model_->appear();
    model_->connect();
    waitUntilIdle();
    EXPECT_EQ(model_->failure(), code) << name;
    EXPECT_EQ(world_->state().phase, "notConnected") << name << ": the service was never asked";
    const auto events = pageEvents(client);
    ASSERT_EQ(events.size(), 2U) << name;
    EXPECT_EQ(events[1].name, "model_service_connect_failed") << name;
    for (const char* parameter : {"mode", "failure_category", "failure_code", "failure_message"}) {
      EXPECT_TRUE(events[1].parameters.contains(parameter)) << name << " " << parameter;
    }
    if (*failureCode) {
      EXPECT_EQ(events[1].parameters.at("failure_code"), foundation::Json(std::string(failureCode))) << name;
      EXPECT_EQ(events[1].parameters.at("failure_message"), foundation::Json(std::string(message))) << name;
    }
    model_->disappear();
  }
}

TEST_F(SettingsVodiDUDPageModelTest, AConnectWhileTheServiceIsBusyShowsTheBusyMessage) {
  prepareService();
  world_->script("login", "line {\"state\":\"authorizing\",\"authorizationURL\":\"" + kPageSignInPage + "\"}\nsleep 60000\n");
  makeModel(makerAccount(true));
  model_->appear();
  // A connection another surface started.
  auto elsewhere = world_->spawn(world_->service().connect());
  // Waiting in the browser: the sign-in program runs, so a cancel has something to end.
  world_->runUntil([&] { return model_->snapshot().phase == "connecting" && !world_->openedPages.empty(); });
  EXPECT_TRUE(model_->content().isBusy) << "Cancel is offered for it too";
  model_->connect();
  waitUntilIdle();
  EXPECT_EQ(model_->failure(), "busy");
  EXPECT_EQ(failureMessageKey(*model_->content().failureRows.shownFailureCode), "settings.vodidud.error.busy");
  model_->cancelConnection();
  waitUntilIdle();
  (void)world_->wait(elsewhere);
  EXPECT_FALSE(model_->failure().has_value()) << "the next operation clears the failure";
}

TEST_F(SettingsVodiDUDPageModelTest, ADisconnectReturnsToNotConnectedAndLeavingThePageStopsNoOperation) {
  const ScopedRecordingClient client;
  prepareService();
  world_->script("login", "sleep 300\n" + pageConnectedLine());
  makeModelAfterSignIn(client);
  model_->appear();
  model_->connect();
  model_->disappear();
  waitUntilIdle();
  EXPECT_EQ(world_->state().phase, "connected") << "the connect ran to its end";
  EXPECT_EQ(pageEventNames(client).back(), "model_service_connect_succeeded");

  model_->appear();
  world_->runUntil([&] { return model_->snapshot().phase == "connected"; });
  model_->disconnect();
  waitUntilIdle();
  world_->runUntil([&] { return model_->snapshot().phase == "notConnected"; });
  EXPECT_FALSE(model_->snapshot().accountID.has_value());
  EXPECT_FALSE(world_->credentialStored());
  EXPECT_FALSE(model_->content().showsDisconnect);
  EXPECT_EQ(pageEventNames(client).back(), "model_service_disconnect_succeeded");
}

// The real sign-in program against the stand-in issuer and the stand-in backend. The driver opens only the
// real authorization host's pages, so the person signs in through the program by hand (the test browser
// plays them); the page then follows the stored connection, shows the backend's usage windows and
// disconnects. The sign-in binds the fixed callback port.
TEST_F(SettingsVodiDUDPageModelTest, EndToEndTheSignInProgramsConnectionShowsTheBackendsUsageAndDisconnects) {
  stand_ins::StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"), {"--account-id", "acc-9"});
  stand_ins::VodidudBackendStandIn backend(stand_ins::UsageScript::standard());
  std::vector<std::string> environment{"CORVANE_TALVO_TEST_VODIDUD_ISSUER=" + issuer.base_url(),
                                       "VADED_REFRESH_TOKEN_URL_OVERRIDE=" + issuer.base_url() + "/oauth/token",
                                       "CORVANE_TALVO_TEST_VODIDUD_BACKEND=https://127.0.0.1:" +
                                           std::to_string(backend.port()) + "/backend-api",
                                       "VADED_CA_CERTIFICATE=" + stand_ins::testCaCertificate()};
  for (const std::string& variable : vodidudLoginSessionEnvironment()) environment.push_back(variable);
  world_ = std::make_unique<VodiDUDServiceWorld>(foundation::testing::buildPath("SIGNIN_PROGRAM_PATH"), environment);
  ASSERT_TRUE(testing::signInThroughTheProgram(world_->package(), environment));
  world_->startRelay();

  const ScopedRecordingClient client;
  makeModelAfterSignIn(client);
  model_->appear();
  // Connected: the page asks for the usage, which the program fetches from the backend.
  world_->runUntil([&] { return model_->snapshot().rateLimits.has_value(); });
  auto content = model_->content();
  EXPECT_EQ(content.statusKey, "settings.vodidud.connected");
  EXPECT_EQ(content.primaryButtonKey, "settings.vodidud.reauthorize");
  EXPECT_TRUE(content.showsDisconnect);
  ASSERT_FALSE(content.usage.empty());
  ASSERT_TRUE(content.usage[0].primary.has_value());
  EXPECT_EQ(content.usage[0].primary->remainingText, "58%");
  EXPECT_EQ(content.usage[0].primary->resetsAtText, "Jan 1, 2026, 12:00\u202fAM");
  ASSERT_TRUE(content.usage[0].secondary.has_value());
  EXPECT_EQ(content.usage[0].secondary->remainingText, "93%");
  EXPECT_FALSE(backend.requests().empty());

  model_->disconnect();
  waitUntilIdle();
  world_->runUntil([&] { return model_->snapshot().phase == "notConnected"; });
  EXPECT_FALSE(world_->credentialStored());
  EXPECT_TRUE(model_->content().usage.empty());
  EXPECT_EQ(pageEventNames(client),
            (std::vector<std::string>{"vodidud_disconnect_clicked", "model_service_disconnect_succeeded"}));
}

}  // namespace
}  // namespace wayfern
