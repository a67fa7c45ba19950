// The composer's commands over the real settings handle and file, the real account service against the
// account service stand-in, and the user defaults in a real file, answering a recorded page.
#include "app/conversation/account_bridge/composer/conversation_composer_commands.hpp"

#include <gtest/gtest.h>

#include "app/conversation/account_bridge/item/testing/recording_account_bridge_item.hpp"
#include "app/conversation/account_bridge/observations/testing/observed_services_fixture.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/file_user_defaults.hpp"

namespace wayfern {
namespace {

using testing::RecordingAccountBridgeItem;
using Kind = ConversationBridgeCommandKind;
using Handler = boost::asio::awaitable<void> (*)(ConversationAccountBridgeItem&, const ConversationComposerServices&,
                                                 ConversationBridgeCommand);

constexpr const char* kComposerPermissions =
    R"("agentMode":"requestApproval","permissions":":workspace","approvalPolicy":"on-request","approvalsReviewer":"user")";

VadedJSONValue composerParams(const std::string& members) { return foundation::readJson("{" + members + "}").value(); }

class ConversationComposerCommandsTest : public testing::ObservedServicesFixture {
 protected:
  ConversationComposerCommandsTest() {
    item_->thread = ThreadID::initValidatingAppServerValue("thread-1").value();
    item_->workspace = home_.path() / "workspace";
  }

  std::shared_ptr<platform::UserDefaults> openDefaults() {
    return std::shared_ptr<platform::UserDefaults>(platform::FileUserDefaults::open(home_.path() / "defaults", "ai.corvane.talvo").value());
  }
  ConversationComposerServices composerServices(CorvaneAccountAccess accounts) {
    return {settings_, std::move(accounts), defaults_, &blocking_};
  }

  // The answer the page got to one command of the item's document.
  RecordingAccountBridgeItem::Answer answer(Handler handler, const ConversationComposerServices& services, Kind kind,
                                            VadedJSONValue params) {
    const std::string requestID = "request-" + std::to_string(++requests_);
    run(handler(*item_, services, {item_->document.value(), requestID, kind, std::move(params), 30'000}));
    EXPECT_FALSE(item_->answers.empty());
    auto found = item_->answers.back();
    EXPECT_EQ(found.requestID, requestID);
    return found;
  }
  static std::string failureCode(const RecordingAccountBridgeItem::Answer& found) {
    return found.failure ? found.failure->code() : "answered";
  }
  // The "show" of the command result the claim delivered as a whole message.
  bool claim(const ConversationComposerServices& services, VadedJSONValue params = foundation::JsonObject{},
             std::optional<ConversationDocumentGeneration> generation = std::nullopt) {
    const std::string requestID = "claim-" + std::to_string(++requests_);
    run(claimApprovalPolicyHint(*item_, services,
                                {generation.value_or(item_->document.value()), requestID, Kind::approvalHintClaim,
                                 std::move(params), 30'000}));
    const auto& message = item_->deliveries.back().message;
    EXPECT_EQ(*message.findString("type"), "commandResult");
    EXPECT_EQ(*message.findString("requestID"), requestID);
    return *message.find("result")->find("show")->ifBool();
  }
  WayfernSettingsSnapshot storedSettings() { return *run(settings_.handle()->currentState()).baseSnapshot(); }

  std::shared_ptr<RecordingAccountBridgeItem> item_ = std::make_shared<RecordingAccountBridgeItem>(io_.get_executor());
  std::shared_ptr<platform::UserDefaults> defaults_ = openDefaults();
  int requests_ = 0;
};

TEST_F(ConversationComposerCommandsTest, CommitsStoreTheSettingsAndAnswerTheRevisionAsAString) {
  const auto services = composerServices(composeAccount(true));
  const auto configuration = composerParams(std::string(R"("modelRouteID":"route-a","modelCatalogRevision":"rev-9","effort":"high",)") +
                                            kComposerPermissions);
  const auto committed = answer(&commitComposerConfiguration, services, Kind::composerConfigurationCommit, configuration);
  ASSERT_TRUE(committed.result) << failureCode(committed);
  const auto* revision = committed.result->findString("settingsRevision");
  ASSERT_NE(revision, nullptr) << "a string, never a JSON number";
  auto stored = storedSettings();
  EXPECT_EQ(*revision, std::to_string(stored.revision.rawValue));
  ASSERT_TRUE(stored.values.lastAcceptedComposerConfiguration);
  EXPECT_EQ(stored.values.lastAcceptedComposerConfiguration->modelRouteID, "route-a");
  EXPECT_EQ(stored.values.lastAcceptedComposerConfiguration->reasoningEffort, "high");
  EXPECT_TRUE(stored.threadPermissionRecoverySnapshot(*item_->thread).has_value());

  const auto preferred = answer(&commitComposerModelPreference, services, Kind::composerModelPreferenceCommit,
                                composerParams(R"("effort":"low","modelRouteID":"route-b")"));
  ASSERT_TRUE(preferred.result) << failureCode(preferred);
  stored = storedSettings();
  EXPECT_EQ(*preferred.result->findString("settingsRevision"), std::to_string(stored.revision.rawValue));
  EXPECT_EQ(stored.values.preferredComposerModelRouteID, "route-b");
  EXPECT_EQ(stored.values.preferredComposerReasoningEffort, "low");

  const auto mode = answer(&commitComposerAgentModePreference, services, Kind::composerAgentModePreferenceCommit,
                           composerParams(R"("agentMode":"approveForMe","permissions":":workspace","approvalPolicy":"on-request","approvalsReviewer":"auto_review")"));
  ASSERT_TRUE(mode.result) << failureCode(mode);
  EXPECT_EQ(storedSettings().values.preferredComposerAgentMode, AgentModeSelection::approveForMe());
}

TEST_F(ConversationComposerCommandsTest, RefusesWhatDoesNotDecodeAndWhatCannotBeStored) {
  const auto services = composerServices(composeAccount(true));
  const std::string longRoute(257, 'r');
  struct Case {
    const char* name;
    Handler handler;
    Kind kind;
    std::string params;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"empty effort", &commitComposerConfiguration, Kind::composerConfigurationCommit,
       std::string(R"("modelRouteID":"route-a","modelCatalogRevision":"rev-9","effort":"",)") + kComposerPermissions,
       "invalidComposerConfiguration"},
      {"a route of 257 bytes", &commitComposerConfiguration, Kind::composerConfigurationCommit,
       R"("modelRouteID":")" + longRoute + R"(","modelCatalogRevision":"rev-9","effort":"high",)" + kComposerPermissions,
       "invalidComposerConfiguration"},
      {"no agent mode", &commitComposerConfiguration, Kind::composerConfigurationCommit,
       R"("modelRouteID":"route-a","modelCatalogRevision":"rev-9","effort":"high")", "invalidComposerConfiguration"},
      {"a third member", &commitComposerModelPreference, Kind::composerModelPreferenceCommit,
       R"("effort":"low","modelRouteID":"route-b","extra":true)", "invalidComposerConfiguration"},
      {"an effort that is a number", &commitComposerModelPreference, Kind::composerModelPreferenceCommit,
       R"("effort":1,"modelRouteID":"route-b")", "invalidComposerConfiguration"},
      {"no agent mode to prefer", &commitComposerAgentModePreference, Kind::composerAgentModePreferenceCommit,
       R"("sandboxMode":"danger-full-access")", "invalidComposerConfiguration"},
  };
  const auto before = storedSettings();
  for (const auto& testCase : cases) {
    EXPECT_EQ(failureCode(answer(testCase.handler, services, testCase.kind, composerParams(testCase.params))), testCase.code)
        << testCase.name;
  }
  EXPECT_EQ(storedSettings(), before) << "nothing refused was stored";

  const auto valid = composerParams(std::string(R"("modelRouteID":"route-a","modelCatalogRevision":"rev-9","effort":"high",)") +
                                    kComposerPermissions);
  item_->thread.reset();
  EXPECT_EQ(failureCode(answer(&commitComposerConfiguration, services, Kind::composerConfigurationCommit, valid)),
            "invalidThreadPermissionRecoverySnapshot");
  EXPECT_EQ(storedSettings(), before);

  // Settings that were not composed: the valid commit says so, the invalid one is still invalid.
  const ConversationComposerServices unavailable{WayfernSettingsAccess::unavailable({}), services.accounts, defaults_, &blocking_};
  EXPECT_EQ(failureCode(answer(&commitComposerModelPreference, unavailable, Kind::composerModelPreferenceCommit,
                               composerParams(R"("effort":"low","modelRouteID":"route-b")"))),
            "settingsUnavailable");
  EXPECT_EQ(failureCode(answer(&commitComposerModelPreference, unavailable, Kind::composerModelPreferenceCommit,
                               composerParams(R"("effort":"low")"))),
            "invalidComposerConfiguration");

  // A settings folder that cannot be made: the store's failure.
  foundation::testing::writeTestFile(home_.path() / "blocked", "");
  const platform::ApplicationLocations blocked(platform::Environment::of({{"XDG_DATA_HOME", (home_.path() / "blocked").string()}}));
  const ConversationComposerServices failing{
      makeSettingsAccess(blocked, io_.get_executor(), io_.get_executor(), std::make_shared<ConversationHistoryDeletedThreads>()),
      services.accounts, defaults_, &blocking_};
  EXPECT_EQ(failureCode(answer(&commitComposerModelPreference, failing, Kind::composerModelPreferenceCommit,
                               composerParams(R"("effort":"low","modelRouteID":"route-b")"))),
            "settingsPersistenceFailed");
}

TEST_F(ConversationComposerCommandsTest, TheHintIsShownOncePerAccountAndNeverOnAProblem) {
  const auto signedOut = composerServices(composeAccount(false));
  EXPECT_FALSE(claim(signedOut));
  const auto services = composerServices(composeAccount(true));
  EXPECT_FALSE(claim(services, foundation::JsonObject{{"x", 1}})) << "params other than {}";
  EXPECT_FALSE(claim(services, foundation::JsonObject{}, ConversationDocumentGeneration::random())) << "an older document";
  const auto account = run(account_->state()).account();
  ASSERT_TRUE(account && account->accountSnapshot());
  const std::string flag = std::string(kApprovalPolicyHintKeyPrefix) + account->accountSnapshot()->user.id;
  EXPECT_EQ(defaults_->boolean(flag), std::nullopt) << "no flag was set by a refused claim";

  EXPECT_TRUE(claim(services));
  EXPECT_FALSE(claim(services));
  EXPECT_EQ(defaults_->boolean(flag), true);

  // After a restart of the application the same account is not shown it again.
  defaults_ = openDefaults();
  EXPECT_FALSE(claim(composerServices(services.accounts)));
  EXPECT_TRUE(item_->answers.empty()) << "a claim never answers with a failure";
}

}  // namespace
}  // namespace wayfern
