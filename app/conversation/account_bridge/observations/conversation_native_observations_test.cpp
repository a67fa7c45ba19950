// The observations over the real catalog, account and settings services (the account against the account
// service stand-in over HTTPS, the settings in a real file), delivering to a recorded page.
#include "app/conversation/account_bridge/observations/conversation_native_observations.hpp"

#include <gtest/gtest.h>

#include "app/conversation/account_bridge/item/testing/recording_account_bridge_item.hpp"
#include "app/conversation/account_bridge/observations/testing/observed_services_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::RecordingAccountBridgeItem;

class ConversationNativeObservationsTest : public testing::ObservedServicesFixture {
 protected:
  void observe(ConversationObservedServices services) {
    observations_ = std::make_unique<ConversationNativeObservations>(io_.get_executor(), item_, std::move(services));
  }
  void observeSignedIn() { observe(services(composeAccount(true))); }
  ConversationDocumentGeneration generation() const { return item_->document.value(); }

  std::size_t productStates() const { return item_->messagesOfType("productState").size(); }
  std::size_t localizationStates() const { return item_->messagesOfType("localizationState").size(); }
  VadedJSONValue lastProductState() const { return item_->messagesOfType("productState").back(); }
  // Starts the observations and waits for what they send first: the language and three product states.
  void startAndSettle() {
    const auto before = productStates();
    observations_->start(generation());
    ASSERT_TRUE(runUntil([&] { return productStates() == before + 3 && localizationStates() >= 1; }));
  }

  std::shared_ptr<RecordingAccountBridgeItem> item_ = std::make_shared<RecordingAccountBridgeItem>(io_.get_executor());
  std::unique_ptr<ConversationNativeObservations> observations_;
};

TEST_F(ConversationNativeObservationsTest, ThePageGetsCompleteSnapshotsAfterReadyAndOneFromEachObservation) {
  ASSERT_TRUE(run(catalog_->load()));
  changeSettings("route-picked");
  observeSignedIn();

  ASSERT_TRUE(run(observations_->deliverModelCatalogState(generation())));
  const auto first = lastProductState();
  EXPECT_EQ(*first.findString("status"), "ready");
  EXPECT_EQ(*first.findString("modelServiceCredentialOwnership"), "account");
  EXPECT_EQ(first.find("failure"), nullptr);
  const auto* revision = first.findString("settingsRevision");
  ASSERT_NE(revision, nullptr) << "the revision is decimal digits in a string";
  EXPECT_FALSE(revision->empty());
  EXPECT_EQ(*first.findString("preferredModelRouteID"), "route-picked");
  EXPECT_EQ(*first.findString("preferredReasoningEffort"), "high");
  EXPECT_EQ(first.find("composerConfiguration"), nullptr);
  EXPECT_EQ(*first.findString("accountAuthentication"), "authenticated");
  EXPECT_EQ(*first.findString("accountAccess"), "available");
  EXPECT_NE(first.findString("planName"), nullptr);
  EXPECT_NE(first.findString("accountCreditAccess"), nullptr);

  // The whole catalog, in its order, every route with its 17 members.
  const auto state = run(catalog_->stateUpdates());
  const auto loaded = std::get<CorvaneModelCatalogState::Ready>(run(state->next())->value).catalog;
  const auto& providers = *first.find("catalog")->find("providers")->ifArray();
  ASSERT_EQ(providers.size(), loaded.providers.size());
  for (std::size_t index = 0; index < providers.size(); ++index) {
    EXPECT_EQ(*providers[index].findString("id"), loaded.providers[index].id);
    const auto& routes = *providers[index].find("routes")->ifArray();
    ASSERT_EQ(routes.size(), loaded.providers[index].routes.size());
    for (const auto& route : routes) EXPECT_EQ(route.ifObject()->size(), 17u) << *route.findString("id");
  }

  startAndSettle();
  for (const auto& message : item_->messagesOfType("productState")) EXPECT_EQ(message, first);
  EXPECT_EQ(item_->messagesOfType("localizationState").front(),
            (VadedJSONValue(foundation::JsonObject{{"type", "localizationState"}, {"language", "en"}})));
  EXPECT_EQ(item_->directions, std::vector{ConversationLayoutDirection::leftToRight});
}

TEST_F(ConversationNativeObservationsTest, EachChangeSendsANewSnapshotAndOnlyTheNewestWhileADeliveryIsUnderWay) {
  observeSignedIn();
  startAndSettle();
  EXPECT_EQ(*lastProductState().findString("status"), "idle") << "the catalog was not loaded yet";

  // The catalog loads.
  ASSERT_TRUE(run(catalog_->load()));
  ASSERT_TRUE(runUntil([&] { return *lastProductState().findString("status") == "ready"; }));

  // Three settings changes while the page is still taking the first: the first and then only the newest.
  runFor(100ms);
  const auto before = productStates();
  item_->holding = true;
  changeSettings("route-1");
  ASSERT_TRUE(runUntil([&] { return item_->heldDeliveries() == 1; }));
  changeSettings("route-2");
  changeSettings("route-3");
  runFor(100ms);
  item_->release();
  ASSERT_TRUE(runUntil([&] { return productStates() == before + 2; }));
  runFor(200ms);
  EXPECT_EQ(productStates(), before + 2);
  EXPECT_EQ(*lastProductState().findString("preferredModelRouteID"), "route-3");

  // A refused snapshot closes the channel; the next change is sent all the same.
  item_->pageAccepts = false;
  changeSettings("route-4");
  ASSERT_TRUE(runUntil([&] { return !item_->closedChannels.empty(); }));
  EXPECT_EQ(item_->closedChannels, std::vector{generation()});
  item_->pageAccepts = true;
  changeSettings("route-5");
  ASSERT_TRUE(runUntil([&] { return *lastProductState().findString("preferredModelRouteID") == "route-5"; }));

  // Signing out on the service.
  ASSERT_TRUE(run(account_->signOut()));
  ASSERT_TRUE(runUntil([&] { return *lastProductState().findString("accountAuthentication") == "signedOut"; }));
  EXPECT_EQ(*lastProductState().findString("accountAccess"), "signedOut");
}

TEST_F(ConversationNativeObservationsTest, AReplacedDocumentHearsNothingMoreAndTheCancelledObservationsStartAfresh) {
  observeSignedIn();
  const auto first = generation();
  startAndSettle();
  observations_->start(first);
  runFor(100ms);
  EXPECT_EQ(productStates(), 3u) << "a start while the tasks are kept starts nothing";

  item_->document = ConversationDocumentGeneration::random();
  changeSettings("route-for-the-old-page");
  ASSERT_TRUE(run(catalog_->load()));
  runFor(200ms);
  EXPECT_EQ(productStates(), 3u);

  run(observations_->cancelAndWait());
  startAndSettle();
  for (const auto& delivery : item_->deliveries) {
    EXPECT_TRUE(delivery.generation == first || delivery.generation == generation());
  }
  EXPECT_EQ(*lastProductState().findString("status"), "ready");

  // Cancelled and joined: nothing reaches the page until they are started again.
  run(observations_->cancelAndWait());
  const auto deliveries = item_->deliveries.size();
  changeSettings("route-after-cancel");
  runFor(200ms);
  EXPECT_EQ(item_->deliveries.size(), deliveries);
  run(observations_->cancelAndWait()) ;  // none running: returns at once
}

TEST_F(ConversationNativeObservationsTest, TheObservationsEndWithTheirItem) {
  observeSignedIn();
  startAndSettle();
  observations_.reset();
  const auto deliveries = item_->deliveries.size();
  changeSettings("route-after-the-item");
  ASSERT_TRUE(run(account_->signOut()));
  runFor(200ms);
  EXPECT_EQ(item_->deliveries.size(), deliveries);

  // Observations whose item went stop at their next state.
  observeSignedIn();
  startAndSettle();
  const std::weak_ptr<RecordingAccountBridgeItem> gone = item_;
  item_.reset();
  changeSettings("route-without-a-page");
  runFor(200ms);
  EXPECT_TRUE(gone.expired());
}

TEST_F(ConversationNativeObservationsTest, ServicesThatWereNotComposedAreReportedInTheSnapshot) {
  observe({CorvaneModelCatalogAccess{CorvaneModelCatalogCompositionFailure::resourceRootUnavailable},
           CorvaneAccountAccess{CorvaneAccountCompositionFailure::environmentConfigurationMissing()},
           WayfernSettingsAccess::unavailable({}), nullptr, {}});
  ASSERT_TRUE(run(observations_->deliverModelCatalogState(generation())));
  const VadedJSONValue expected = foundation::JsonObject{
      {"type", "productState"},
      {"status", "unavailable"},
      {"failure", "corvaneModelCatalogResourceRootUnavailable"},
      {"modelServiceCredentialOwnership", "unknown"},
      {"settingsFailure", "location(code: 0)"},
      {"accountAuthentication", "unavailable"},
      {"accountAccess", "unavailable"},
      {"accountFailure", "corvaneAccountEnvironmentMissing"}};
  EXPECT_EQ(lastProductState(), expected);

  // Only the catalog observation runs: it sends the same message once more and ends.
  observations_->start(generation());
  ASSERT_TRUE(runUntil([&] { return productStates() == 2; }));
  runFor(200ms);
  EXPECT_EQ(item_->deliveries.size(), 2u);
  EXPECT_EQ(lastProductState(), expected);
}

TEST_F(ConversationNativeObservationsTest, TheLanguageSetsTheDirectionAndARefusedOneEndsItsObservation) {
  observeSignedIn();
  startAndSettle();
  const auto language = [&] { return *item_->messagesOfType("localizationState").back().findString("language"); };
  run(presentation_->selectLanguagePreference(WayfernLanguagePreference::arabic));
  ASSERT_TRUE(runUntil([&] { return language() == "ar"; }));
  run(presentation_->selectLanguagePreference(WayfernLanguagePreference::english));
  ASSERT_TRUE(runUntil([&] { return language() == "en"; }));
  EXPECT_EQ(item_->directions, (std::vector{ConversationLayoutDirection::leftToRight, ConversationLayoutDirection::rightToLeft,
                                            ConversationLayoutDirection::leftToRight}));

  // Two changes while the page still takes the first: one further message, for the newest.
  const auto before = localizationStates();
  item_->holding = true;
  run(presentation_->selectLanguagePreference(WayfernLanguagePreference::korean));
  ASSERT_TRUE(runUntil([&] { return std::ranges::count(item_->heldTypes, "localizationState") == 1; }));
  run(presentation_->selectLanguagePreference(WayfernLanguagePreference::french));
  run(presentation_->selectLanguagePreference(WayfernLanguagePreference::english));
  runFor(100ms);
  item_->release();
  ASSERT_TRUE(runUntil([&] { return localizationStates() == before + 2; }));
  runFor(200ms);
  EXPECT_EQ(localizationStates(), before + 2);
  EXPECT_EQ(language(), "en");

  item_->pageAccepts = false;
  run(presentation_->selectLanguagePreference(WayfernLanguagePreference::hebrew));
  ASSERT_TRUE(runUntil([&] { return language() == "he"; }));
  EXPECT_FALSE(item_->closedChannels.empty());
  item_->pageAccepts = true;
  run(presentation_->selectLanguagePreference(WayfernLanguagePreference::japanese));
  runFor(200ms);
  EXPECT_EQ(language(), "he") << "the observation ended with the refused message";
  EXPECT_EQ(localizationStates(), before + 3);
}

}  // namespace
}  // namespace wayfern
