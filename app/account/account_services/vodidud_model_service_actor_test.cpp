#include "app/account/account_services/vodidud_model_service_actor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>

#include "app/account/account_services/testing/vodidud_service_world.hpp"
#include "platform/keychain/private_secret_service.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Failure = VodiDUDConnectionFailure;
using ConnectionCase = VodiDUDConnectionFailure::Case;
using Result = VodiDUDModelServiceActor::Result;
using testing::secondsSince1970;
using testing::VodiDUDServiceWorld;

const std::string kSignInPage = "https://auth.vodidud.test/oauth/authorize?state=s";

// One "connected" line of the sign-in program for `account`, expiring `expiresIn` seconds from now.
std::string connectedLine(const std::string& account, double expiresIn = 600, const std::string& extra = "") {
  return "line {\"state\":\"connected\",\"accountID\":\"" + account + "\",\"email\":\"person@example.test\",\"expiresAt\":" +
         std::to_string(static_cast<long long>(secondsSince1970() + expiresIn)) + extra + "}\n";
}

constexpr const char* kNotConnected = "line {\"state\":\"notConnected\"}\n";

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The route and the credential families run apart: only the order within each is fixed.
std::vector<std::string> sorted(std::vector<std::string> commands) {
  std::sort(commands.begin(), commands.end());
  return commands;
}

// The relay attached with nothing stored, then a connect of "acc-1" holding "aaa.bbb.ccc".
void connectAccount(VodiDUDServiceWorld& world, double expiresIn = 600) {
  world.script("status", kNotConnected);
  world.startRelay();
  world.waitForState([](const VodiDUDServiceSnapshot& state) { return state.credentialStatusKnown && state.routeSynchronized; });
  world.storeCredential("aaa.bbb.ccc", "acc-1");
  world.script("login", "line {\"state\":\"authorizing\",\"authorizationURL\":\"" + kSignInPage + "\"}\n" +
                            connectedLine("acc-1", expiresIn));
  ASSERT_EQ(world.run(world.service().connect()), Result());
}

// With no account stored, a connect whose sign-in waits in the browser; the connect's outcome.
std::future<Result> startConnectWaitingInTheBrowser(VodiDUDServiceWorld& world) {
  world.script("status", kNotConnected);
  world.startRelay();
  world.waitForState([](const VodiDUDServiceSnapshot& state) { return state.credentialStatusKnown; });
  world.script("login", "line {\"state\":\"authorizing\",\"authorizationURL\":\"" + kSignInPage + "\"}\nsleep 60000\n");
  auto connecting = world.spawn(world.service().connect());
  world.runUntil([&] { return !world.openedPages.empty(); });
  return connecting;
}

TEST(VodiDUDModelServiceTest, ANewObserverSeesTheCurrentStateAtOnce) {
  VodiDUDServiceWorld world;
  auto updates = world.run(world.service().snapshotUpdates());
  EXPECT_EQ(world.run(updates->next()), VodiDUDServiceSnapshot{});
  EXPECT_EQ(foundation::writeJson(toJSON(VodiDUDServiceSnapshot{})).value(),
            R"({"connectionGuideDismissed":false,"conversationServiceLocked":false,"credentialStatusKnown":false,)"
            R"("phase":"notConnected","relaySynchronized":false,"routeSynchronized":false,"selectedService":"corvane"})");
  world.run(world.service().dismissConnectionGuide());
  EXPECT_TRUE(world.run(updates->next())->connectionGuideDismissed);
}

TEST(VodiDUDModelServiceTest, AtRelayStartTheRouteAndTheStoredCredentialReachTheRelayAndARefreshRotatesIt) {
  VodiDUDServiceWorld world;
  world.storeCredential("aaa.bbb.ccc", "acc-1");
  world.script("status", connectedLine("acc-1", 600));
  world.startRelay();
  world.waitForState([](const VodiDUDServiceSnapshot& state) { return state.relaySynchronized && state.routeSynchronized; });
  auto state = world.state();
  EXPECT_EQ(state.phase, "connected");
  EXPECT_EQ(state.accountID, "acc-1");
  EXPECT_EQ(state.selectedService, ModelService::corvane);
  EXPECT_EQ(world.relayState("service"), quoted("corvane"));
  EXPECT_EQ(world.relayState("vodiDUDToken"), quoted("aaa.bbb.ccc"));
  EXPECT_EQ(world.relayState("vodiDUDEpoch"), "1");
  const foundation::Uuid firstRevision = world.run(world.service().credentialRevision());
  EXPECT_EQ(world.relayState("vodiDUDCredentialRevision"), quoted(firstRevision.text()));

  // Expiring in 10 minutes: refreshed two minutes before, 480 seconds on.
  world.storeCredential("ddd.eee.fff", "acc-1");
  world.script("refresh", connectedLine("acc-1", 1'200));
  world.advance(470s);
  world.settle();
  EXPECT_EQ(world.relayState("vodiDUDToken"), quoted("aaa.bbb.ccc"));
  world.advance(11s);
  world.runUntil([&] { return world.relayState("vodiDUDToken") == quoted("ddd.eee.fff"); });
  world.runUntil([&] { return world.run(world.service().credentialRevision()) != firstRevision; });
  EXPECT_EQ(world.relayState("vodiDUDEpoch"), "2");
  const foundation::Uuid secondRevision = world.run(world.service().credentialRevision());
  EXPECT_NE(secondRevision, firstRevision);
  EXPECT_EQ(world.relayState("vodiDUDCredentialRevision"), quoted(secondRevision.text()));
  EXPECT_EQ(sorted(world.relayCommands()), (std::vector<std::string>{"selectService 1", "setVodiDUD 1", "setVodiDUD 2"}));
}

TEST(VodiDUDModelServiceTest, ACredentialAboutToExpireAtRelayStartIsRefreshedAtOnce) {
  VodiDUDServiceWorld world;
  world.storeCredential("aaa.bbb.ccc", "acc-1");
  world.script("status", connectedLine("acc-1", 30));
  world.script("refresh", connectedLine("acc-1", 3'600));
  world.startRelay();
  world.runUntil([&] { return world.relayState("vodiDUDEpoch") == "2"; });
  world.waitForState([](const VodiDUDServiceSnapshot& state) { return state.relaySynchronized; });
  EXPECT_EQ(world.state().phase, "connected");
}

TEST(VodiDUDModelServiceTest, AConnectAppliesTheAnswerAndARejectionOfItsCredentialAsksToConnectAgain) {
  VodiDUDServiceWorld world;
  connectAccount(world);
  EXPECT_EQ(world.openedPages, std::vector<std::string>{kSignInPage});
  auto state = world.state();
  EXPECT_EQ(state.phase, "connected");
  EXPECT_TRUE(state.relaySynchronized);
  EXPECT_EQ(world.relayState("vodiDUDToken"), quoted("aaa.bbb.ccc"));

  const foundation::Uuid current = world.run(world.service().credentialRevision());
  world.run(world.service().handleAuthenticationRejection(foundation::Uuid::random()));
  EXPECT_EQ(world.state().phase, "connected") << "a rejection of another credential changes nothing";
  world.run(world.service().handleAuthenticationRejection(current));
  state = world.state();
  EXPECT_EQ(state.phase, "reconnect");
  EXPECT_EQ(state.failureCode, "credentialInvalid");
  EXPECT_FALSE(state.relaySynchronized);
  EXPECT_EQ(state.accountID, "acc-1");
  EXPECT_EQ(world.relayState("vodiDUDToken"), quoted(""));
  world.run(world.service().handleAuthenticationRejection(current));
  EXPECT_EQ(sorted(world.relayCommands()),
            (std::vector<std::string>{"clearVodiDUD 1", "clearVodiDUD 3", "selectService 1", "setVodiDUD 2"}));
  EXPECT_EQ(world.run(world.service().selectService(ModelService::vodidud)),
            Result(std::unexpected(Failure::of(ConnectionCase::credentialUnavailable))));
}

TEST(VodiDUDModelServiceTest, WithTheRelayDetachedARejectionStillAsksToConnectAgainAndSendsNothing) {
  VodiDUDServiceWorld world;
  connectAccount(world);
  const foundation::Uuid sent = world.run(world.service().credentialRevision());
  const auto commandsBefore = world.relayCommands();

  world.run(world.service().cancelPendingWork());
  const foundation::Uuid current = world.run(world.service().credentialRevision());
  EXPECT_NE(current, sent) << "the detached relay's credential is no longer the current one";
  EXPECT_FALSE(world.state().relaySynchronized);
  world.run(world.service().handleAuthenticationRejection(sent));
  EXPECT_EQ(world.state().phase, "connected") << "a rejection of the detached relay's credential is old news";

  world.run(world.service().handleAuthenticationRejection(current));
  const auto state = world.state();
  EXPECT_EQ(state.phase, "reconnect");
  EXPECT_EQ(state.failureCode, "credentialInvalid");
  world.settle();
  EXPECT_EQ(world.relayCommands(), commandsBefore);
}

TEST(VodiDUDModelServiceTest, AClearTheRelayFailsAfterTheRuntimeStoppedIsNeitherReportedNorShown) {
  // Each withdraws the connected credential with a "clearVodiDUD" the relay never answers.
  struct Scenario {
    const char* name;
    boost::asio::awaitable<void> (*withdraw)(VodiDUDModelServiceActor& service, foundation::Uuid revision);
  };
  const Scenario scenarios[] = {
      {"a rejection of the credential",
       [](VodiDUDModelServiceActor& service, foundation::Uuid revision) -> boost::asio::awaitable<void> {
         co_await service.handleAuthenticationRejection(revision);
       }},
      {"a cancel whose status finds nothing stored",
       [](VodiDUDModelServiceActor& service, foundation::Uuid) -> boost::asio::awaitable<void> {
         (void)co_await service.cancelConnect();
       }},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    VodiDUDServiceWorld world;
    world.storeCredential("aaa.bbb.ccc", "acc-1");
    world.script("status", connectedLine("acc-1"));
    world.startRelay({"--no-ack-for", "clearVodiDUD"});
    world.waitForState([](const VodiDUDServiceSnapshot& state) { return state.phase == "connected" && state.routeSynchronized; });
    const foundation::Uuid revision = world.run(world.service().credentialRevision());
    world.script("status", kNotConnected);

    auto withdrawing = world.spawn(scenario.withdraw(world.service(), revision));
    world.runUntil([&] {
      const auto commands = world.relayCommands();
      return std::find(commands.begin(), commands.end(), "clearVodiDUD 2") != commands.end();
    });
    world.run(world.service().cancelPendingWork());
    world.advance(6s);  // the relay's answer is overdue
    world.wait(withdrawing);

    const auto clearReports = std::count_if(world.reports.begin(), world.reports.end(),
                                            [](const auto& report) { return report.first == "vodidud_relay_clear"; });
    EXPECT_EQ(clearReports, 0) << "the clear concerned a relay the service had already let go";
    EXPECT_NE(world.state().failureCode, "relayClearUnknown");
  }
}

TEST(VodiDUDModelServiceTest, AFailedConnectShowsWhyAndSendsNoCredential) {
  struct Scenario {
    const char* name;
    std::string loginScript;
    Result expected;
    const char* failureCode;
  };
  const Scenario scenarios[] = {
      {"another account", connectedLine("acc-2"), std::unexpected(Failure::of(ConnectionCase::credentialInvalid)),
       "credentialUnavailable"},
      {"the program gave up", "line {\"state\":\"failed\",\"code\":\"loginTimedOut\"}\nexit 1\n",
       std::unexpected(Failure::helperFailed("loginTimedOut")), "loginTimedOut"},
  };
  for (const auto& [name, loginScript, expected, failureCode] : scenarios) {
    VodiDUDServiceWorld world;
    world.script("status", kNotConnected);
    world.startRelay();
    world.waitForState([](const VodiDUDServiceSnapshot& state) { return state.credentialStatusKnown; });
    world.storeCredential("aaa.bbb.ccc", "acc-1");
    world.script("login", loginScript);
    EXPECT_EQ(world.run(world.service().connect()), expected) << name;
    const auto state = world.state();
    EXPECT_EQ(state.phase, "reconnect") << name;
    EXPECT_EQ(state.failureCode, failureCode) << name;
    ASSERT_TRUE(state.failureDiagnostic.has_value()) << name;
    EXPECT_TRUE(state.failureDiagnostic->starts_with("Failure time: ")) << *state.failureDiagnostic;
    EXPECT_NE(state.failureDiagnostic->find("\nError: " + expected.error().describe()), std::string::npos)
        << *state.failureDiagnostic;
    EXPECT_EQ(world.relayState("vodiDUDToken"), quoted("")) << name;
    ASSERT_FALSE(world.reports.empty()) << name;
    EXPECT_EQ(world.reports.back().first, "vodidud_connection") << name;
  }
}

TEST(VodiDUDModelServiceTest, CancellingAConnectEndsTheSignInAndShowsWhatIsStored) {
  VodiDUDServiceWorld world;
  auto connecting = startConnectWaitingInTheBrowser(world);
  EXPECT_EQ(world.state().phase, "connecting");
  EXPECT_EQ(world.run(world.service().connect()), Result(std::unexpected(Failure::of(ConnectionCase::busy))));

  EXPECT_EQ(world.run(world.service().cancelConnect()), Result());
  EXPECT_EQ(world.wait(connecting), Result(std::unexpected(Failure::of(ConnectionCase::cancelled))));
  const auto state = world.state();
  EXPECT_EQ(state.phase, "notConnected");
  EXPECT_TRUE(state.credentialStatusKnown);
  world.script("login", connectedLine("acc-1"));
  world.storeCredential("aaa.bbb.ccc", "acc-1");
  EXPECT_EQ(world.run(world.service().connect()), Result()) << "the slot is free again";
}

TEST(VodiDUDModelServiceTest, ADisconnectDeletesTheCredentialAndWithdrawsItFromTheRelay) {
  VodiDUDServiceWorld world;
  connectAccount(world);
  EXPECT_EQ(world.run(world.service().disconnect()), Result());
  EXPECT_FALSE(world.credentialStored());
  auto state = world.state();
  EXPECT_EQ(state.phase, "notConnected");
  EXPECT_TRUE(state.credentialStatusKnown);
  EXPECT_FALSE(state.accountID.has_value());
  EXPECT_EQ(world.relayState("vodiDUDToken"), quoted(""));
  EXPECT_EQ(world.run(world.service().disconnect()), Result()) << "nothing stored is no failure";
  EXPECT_EQ(sorted(world.relayCommands()), (std::vector<std::string>{"clearVodiDUD 1", "clearVodiDUD 3", "clearVodiDUD 4",
                                                                     "selectService 1", "setVodiDUD 2"}));
  // No refresh is left to run.
  world.script("refresh", "record " + (world.package().directory() / "refreshed").string() + "\n" + connectedLine("acc-1"));
  world.advance(600s);
  world.settle();
  EXPECT_FALSE(std::filesystem::exists(world.package().directory() / "refreshed"));
}

TEST(VodiDUDModelServiceTest, ADisconnectDuringASignInEndsTheSignInFirstAndTheConnectChangesNothingAfterIt) {
  VodiDUDServiceWorld world;
  auto connecting = startConnectWaitingInTheBrowser(world);
  ASSERT_EQ(world.state().phase, "connecting");

  EXPECT_EQ(world.run(world.service().disconnect()), Result());
  EXPECT_EQ(world.wait(connecting), Result(std::unexpected(Failure::of(ConnectionCase::cancelled))));
  world.settle();
  const auto state = world.state();
  EXPECT_EQ(state.phase, "notConnected");
  EXPECT_FALSE(state.accountID.has_value());
  EXPECT_FALSE(state.failureCode.has_value());
  // The slot is free: a new connect runs.
  world.storeCredential("aaa.bbb.ccc", "acc-1");
  world.script("login", connectedLine("acc-1"));
  EXPECT_EQ(world.run(world.service().connect()), Result());
}

TEST(VodiDUDModelServiceTest, ADisconnectTheKeychainRefusesLeavesTheConnectionWorking) {
  VodiDUDServiceWorld world;
  connectAccount(world);
  const foundation::Uuid revision = world.run(world.service().credentialRevision());
  // A locked keychain refuses the deletion.
  ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
                        "org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/aliases/default "
                        ">/dev/null"),
            0);
  const Result disconnected = world.run(world.service().disconnect());
  ASSERT_FALSE(disconnected.has_value());
  EXPECT_EQ(disconnected.error().kind, ConnectionCase::keychain);
  const auto state = world.state();
  EXPECT_EQ(state.phase, "connected");
  EXPECT_TRUE(state.relaySynchronized);
  EXPECT_EQ(state.failureCode, "keychainUnavailable");
  EXPECT_EQ(world.run(world.service().credentialRevision()), revision) << "the relay still holds this credential";
  EXPECT_EQ(world.relayState("vodiDUDToken"), quoted("aaa.bbb.ccc"));
  // The refresh stays scheduled.
  const auto refreshed = world.package().directory() / "refreshed";
  world.script("refresh", "record " + refreshed.string() + "\n" + connectedLine("acc-1"));
  world.advance(481s);
  world.runUntil([&] { return std::filesystem::exists(refreshed); });
  // The keychain is still locked, so that refresh cannot hand its answer on: it ends asking to connect.
  world.waitForState([](const VodiDUDServiceSnapshot& refreshedState) { return refreshedState.phase == "reconnect"; });
  world.settle();
}

TEST(VodiDUDModelServiceTest, AScheduledRefreshThatFailsAsksToConnectAgain) {
  VodiDUDServiceWorld world;
  connectAccount(world);
  world.script("refresh", "line {\"state\":\"failed\",\"code\":\"refreshFailed\"}\nexit 1\n");
  world.advance(481s);
  // The relay drops the credential last.
  world.runUntil([&] { return world.relayState("vodiDUDToken") == quoted(""); });
  world.settle();
  const auto state = world.state();
  EXPECT_EQ(state.phase, "reconnect");
  EXPECT_EQ(state.failureCode, "refreshFailed");
  EXPECT_FALSE(state.relaySynchronized);
  EXPECT_EQ(state.accountID, "acc-1");
  ASSERT_FALSE(world.reports.empty());
  EXPECT_EQ(world.reports.back().first, "vodidud_refresh");
}

TEST(VodiDUDModelServiceTest, AUsageRefreshShowsTheWindowsOfTheConnectedAccountOnly) {
  VodiDUDServiceWorld world;
  connectAccount(world);
  const std::string limits = R"(,"rateLimits":[{"limit_id":"vaded","primary":{"used_percent":42,"window_minutes":300}}])";
  world.script("usage", connectedLine("acc-1", 600, limits));
  world.run(world.service().refreshStatus());
  auto state = world.state();
  ASSERT_TRUE(state.rateLimits.has_value());
  EXPECT_EQ(state.rateLimits->front().primary->used_percent, 42);

  world.script("usage", connectedLine("acc-2", 600));
  world.run(world.service().refreshStatus());
  EXPECT_TRUE(world.state().rateLimits.has_value()) << "another account's answer is dropped";

  world.script("usage", "line {\"state\":\"failed\",\"code\":\"usageFailed\"}\nexit 1\n");
  world.run(world.service().refreshStatus());
  state = world.state();
  EXPECT_FALSE(state.rateLimits.has_value());
  EXPECT_EQ(state.phase, "connected");
}

TEST(VodiDUDModelServiceTest, TheMakersServiceIsSelectedWithoutAVodiDUDAccount) {
  VodiDUDServiceWorld world;
  world.script("status", kNotConnected);
  world.startRelay();
  world.waitForState([](const VodiDUDServiceSnapshot& state) { return state.routeSynchronized; });
  EXPECT_EQ(world.run(world.service().selectService(ModelService::corvane)), Result());
  const auto state = world.state();
  EXPECT_EQ(state.phase, "notConnected");
  EXPECT_TRUE(state.routeSynchronized);
  EXPECT_EQ(state.selectedService, ModelService::corvane);
  EXPECT_EQ(world.relayState("service"), quoted("corvane"));
  EXPECT_EQ(world.relayState("serviceEpoch"), "2");
}

TEST(VodiDUDModelServiceTest, AUsageRefreshRunsOnlyForACredentialThatOutlivesTheRun) {
  const struct {
    double expiresIn;
    bool runs;
  } cases[] = {{30, false}, {50, true}};
  for (const auto& [expiresIn, runs] : cases) {
    VodiDUDServiceWorld world;
    connectAccount(world, expiresIn);
    const auto ran = world.package().directory() / "usage-ran";
    world.script("usage", "record " + ran.string() + "\n" + connectedLine("acc-1", expiresIn));
    world.run(world.service().refreshStatus());
    EXPECT_EQ(std::filesystem::exists(ran), runs) << expiresIn;
    EXPECT_EQ(world.state().phase, "connected") << expiresIn;
  }
}

TEST(VodiDUDModelServiceTest, ASelectionCountsOnceTheRelayTookItAndIsStoredForTheNextStart) {
  VodiDUDServiceWorld world;
  connectAccount(world);
  EXPECT_EQ(world.run(world.service().selectService(ModelService::vodidud)), Result());
  auto state = world.state();
  EXPECT_EQ(state.selectedService, ModelService::vodidud);
  EXPECT_TRUE(state.routeSynchronized);
  EXPECT_FALSE(state.requestedService.has_value());
  EXPECT_EQ(world.relayState("service"), quoted("vodidud"));
  EXPECT_EQ(world.relayState("serviceEpoch"), "2");

  // The next relay starts with the stored choice.
  world.startRelay();
  world.waitForState([](const VodiDUDServiceSnapshot& restored) { return restored.routeSynchronized; });
  EXPECT_EQ(world.relayState("service"), quoted("vodidud"));
  EXPECT_EQ(world.relayState("serviceEpoch"), "1");
}

TEST(VodiDUDModelServiceTest, ARouteUnreadableSettingsKeptFromTheRelayIsRetriedOnRequest) {
  VodiDUDServiceWorld world;
  const auto settingsFile = world.package().directory() / "settings" / "settings-v1.json";
  foundation::testing::writeTestFile(settingsFile, "{ not settings");
  world.script("status", kNotConnected);
  world.startRelay();
  world.waitForState([](const VodiDUDServiceSnapshot& state) { return state.routeFailureCode.has_value(); });
  EXPECT_EQ(world.state().routeFailureCode, "settingsUnavailable");
  world.run(world.service().retryRoute());
  EXPECT_EQ(world.state().routeFailureCode, "settingsUnavailable") << "the settings are still unreadable";

  std::filesystem::remove(settingsFile);
  world.run(world.service().retryRoute());
  const auto state = world.state();
  EXPECT_TRUE(state.routeSynchronized);
  EXPECT_EQ(state.routeFailureCode, std::nullopt);
  EXPECT_EQ(world.relayState("service"), quoted("corvane"));
  // A synchronised route is left alone.
  world.run(world.service().retryRoute());
  EXPECT_EQ(std::ranges::count(world.relayCommands(), std::string("selectService 1")), 1);
}

}  // namespace
}  // namespace wayfern
