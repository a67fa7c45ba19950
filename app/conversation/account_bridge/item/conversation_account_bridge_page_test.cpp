// The account bridge's observations joined to our page in a real web view over the running bus (the
// stand-in runtime): the page takes every "productState" of the real catalog and settings services, and
// the view turns right to left with the interface language.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/account/model_catalog_service/corvane_model_catalog_service.hpp"
#include "app/conversation/account_bridge/item/bridge_account_bridge_item.hpp"
#include "app/conversation/account_bridge/observations/conversation_native_observations.hpp"
#include "app/conversation/page_bridge/item_bridge/testing/conversation_page_fixture.hpp"
#include "app/home_settings/settings_presentation/wayfern_settings_presentation_model.hpp"
#include "app/model_catalog/corvane_model_families.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "platform/application_locations.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

// What the page answered to each message of the observations, through the real bridge.
class AnsweredMessages final : public ConversationAccountBridgeItem {
 public:
  explicit AnsweredMessages(std::shared_ptr<ConversationAccountBridgeItem> item) : item_(std::move(item)) {}

  std::optional<ConversationDocumentGeneration> generation() const override { return item_->generation(); }
  std::optional<ThreadID> threadID() const override { return item_->threadID(); }
  std::optional<std::filesystem::path> workspaceURL() const override { return item_->workspaceURL(); }
  boost::asio::awaitable<bool> deliverJSON(VadedJSONValue message, ConversationDocumentGeneration generation) override {
    const std::string type = *message.findString("type");
    const bool accepted = co_await item_->deliverJSON(std::move(message), generation);
    answers.emplace_back(type, accepted);
    co_return accepted;
  }
  boost::asio::awaitable<bool> deliverCommandResult(VadedJSONValue result, std::string requestID,
                                                    ConversationDocumentGeneration generation) override {
    co_return co_await item_->deliverCommandResult(std::move(result), std::move(requestID), generation);
  }
  boost::asio::awaitable<void> sendFailure(ConversationWebItemFailure failure, std::string requestID,
                                           ConversationDocumentGeneration generation) override {
    co_await item_->sendFailure(std::move(failure), std::move(requestID), generation);
  }
  boost::asio::awaitable<void> closeDeliveryChannel(ConversationDocumentGeneration generation) override {
    ++closedChannels;
    co_await item_->closeDeliveryChannel(generation);
  }
  void setLayoutDirection(ConversationLayoutDirection direction) override { item_->setLayoutDirection(direction); }

  std::size_t accepted(std::string_view type) const {
    return static_cast<std::size_t>(std::ranges::count_if(answers, [&](const auto& answer) {
      return answer.first == type && answer.second;
    }));
  }

  std::vector<std::pair<std::string, bool>> answers;
  int closedChannels = 0;

 private:
  std::shared_ptr<ConversationAccountBridgeItem> item_;
};

class NoAppearance final : public WayfernAppearanceApplying {
 public:
  void applyTheme(WayfernTheme) override {}
};

boost::asio::awaitable<void> startPresentation(std::shared_ptr<WayfernSettingsPresentationModel> model) {
  model->start();
  co_return;
}

class ConversationAccountBridgePageTest : public testing::ConversationPageFixture {};

TEST_F(ConversationAccountBridgePageTest, ThePageTakesEveryProductStateAndTheViewFollowsTheLanguagesDirection) {
  compose();
  start();
  const auto resources = directory_.path() / "Resources";
  writeTestFile(resources / "CorvaneModelCatalog.json",
                foundation::testing::readTestFile(foundation::testing::buildPath("CORVANE_MODEL_CATALOG_RESOURCE")));
  const auto catalog = CorvaneModelCatalogBootstrap::from(CorvaneServiceEnvironment::production,
                                                          std::string(productionModelRouterBaseURL()),
                                                          CorvaneModelServiceCredentialOwnership::account, resources)
                           .make(io_.get_executor(), blocking_)
                           .service();
  ASSERT_TRUE(await(catalog->load()));
  const platform::ApplicationLocations locations(
      platform::Environment::of({{"XDG_DATA_HOME", (directory_.path() / "data").string()},
                                 {"XDG_CONFIG_HOME", (directory_.path() / "config").string()}}));
  const auto settings = makeSettingsAccess(locations, io_.get_executor(), io_.get_executor(),
                                           std::make_shared<ConversationHistoryDeletedThreads>());
  const auto presentation = WayfernSettingsPresentationModel::create(
      io_.get_executor(), settings, std::make_shared<NoAppearance>(),
      std::make_shared<EnvironmentSystemLocale>(platform::Environment::of({})));
  await(startPresentation(presentation));

  makeItem(std::nullopt);
  const auto answers = std::make_shared<AnsweredMessages>(std::make_shared<BridgeAccountBridgeItem>(bridge_));
  bridge_->setObservations(std::make_shared<ConversationNativeObservations>(
      bridge_->mainExecutor(), answers,
      ConversationObservedServices{CorvaneModelCatalogAccess{catalog},
                                   CorvaneAccountAccess{CorvaneAccountCompositionFailure::environmentConfigurationMissing()},
                                   settings, presentation, io_.get_executor()}));
  showPage();

  // Once after ready, then the first state of the catalog and settings observations; the language once.
  ASSERT_TRUE(testing::runMainLoopUntil(
      [&] { return answers->accepted("productState") == 3 && answers->accepted("localizationState") == 1; }, 60s));
  EXPECT_EQ(answers->closedChannels, 0);
  EXPECT_EQ(gtk_widget_get_direction(GTK_WIDGET(view_)), GTK_TEXT_DIR_LTR);
  // The page draws it: the catalog's routes in the picker, and an account that cannot be reached closes the composer.
  EXPECT_NE(waitFor("document.querySelectorAll('.choice-select[aria-label=\"Model\"] optgroup option').length",
                    [](const std::string& count) { return count != "0"; }),
            "0");
  EXPECT_EQ(call("return document.querySelector('.account-notice').dataset.state;").text, "unavailable");
  // The composer is drawn with the next frame.
  EXPECT_EQ(waitFor("document.querySelector('.send').disabled", [](const std::string& disabled) { return disabled == "true"; }),
            "true");

  await(presentation->selectLanguagePreference(WayfernLanguagePreference::arabic));
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return answers->accepted("localizationState") == 2; }, 30s));
  // The view's own menus follow the language, and the page, which has Arabic words, is drawn in them right to
  // left: its composer and the account's notice as well.
  const auto language = [&] {
    return call("return [document.documentElement.lang, document.documentElement.dir,"
                " document.querySelector('.send').textContent,"
                " document.querySelector('.account-notice-text').textContent].join(' | ');").text;
  };
  EXPECT_EQ(gtk_widget_get_direction(GTK_WIDGET(view_)), GTK_TEXT_DIR_RTL);
  EXPECT_EQ(language(), "ar | rtl | إرسال | تعذّر الوصول إلى حسابك الآن. سجّل الدخول مجددًا للمتابعة.");
  await(presentation->selectLanguagePreference(WayfernLanguagePreference::english));
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return answers->accepted("localizationState") == 3; }, 30s));
  EXPECT_EQ(gtk_widget_get_direction(GTK_WIDGET(view_)), GTK_TEXT_DIR_LTR);
  EXPECT_EQ(language(), "en | ltr | Send | Your account cannot be reached right now. Sign in again to go on.");
  // The language's save changed the settings: each change sent the whole product state again.
  EXPECT_TRUE(std::ranges::all_of(answers->answers, [](const auto& answer) { return answer.second; }));
  EXPECT_EQ(answers->closedChannels, 0);
}

}  // namespace
}  // namespace wayfern
