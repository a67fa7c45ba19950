#include "app/conversation/account_bridge/observations/conversation_native_observations.hpp"

#include <utility>

#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/conversation/account_bridge/observations/localization_state_payload.hpp"
#include "app/conversation/account_bridge/observations/product_state_reading.hpp"
#include "app/home_settings/settings_presentation/wayfern_settings_presentation_model.hpp"
#include "foundation/concurrency/forwarded_call.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using Item = std::weak_ptr<ConversationAccountBridgeItem>;
using Services = std::shared_ptr<const ConversationObservedServices>;

// The item while its current document is still `generation`; nothing once it went or moved on.
std::shared_ptr<ConversationAccountBridgeItem> currentItem(const Item& item, ConversationDocumentGeneration generation) {
  auto current = item.lock();
  if (!current || current->generation() != generation) return nullptr;
  return current;
}

// Builds and delivers one "productState"; a refused delivery closes the document's channel.
boost::asio::awaitable<void> deliverProductState(Item item, ConversationDocumentGeneration generation,
                                                 const Services& services, ProductCatalogStatus catalog) {
  auto message = co_await readProductState(*services, std::move(catalog));
  const auto current = currentItem(item, generation);
  if (!current) co_return;
  if (!co_await current->deliverJSON(std::move(message), generation)) co_await current->closeDeliveryChannel(generation);
}

boost::asio::awaitable<void> deliverUnavailableCatalogOnce(Item item, ConversationDocumentGeneration generation,
                                                           Services services) {
  if (!currentItem(item, generation)) co_return;
  co_await deliverProductState(std::move(item), generation, services, ProductCatalogStatus::of(*services->catalog.failure()));
}

boost::asio::awaitable<void> observeModelCatalog(Item item, ConversationDocumentGeneration generation, Services services) {
  const auto states = co_await services->catalog.service()->stateUpdates();
  while (const auto state = co_await states->next()) {
    if (!currentItem(item, generation)) co_return;
    co_await deliverProductState(item, generation, services, ProductCatalogStatus::of(*state));
  }
}

// Each state only triggers a new message: the message reads every service's state afresh.
template <typename Stream>
boost::asio::awaitable<void> deliverOnEveryState(Item item, ConversationDocumentGeneration generation, Services services,
                                                 std::unique_ptr<Stream> states) {
  while (co_await states->next()) {
    if (!currentItem(item, generation)) co_return;
    auto catalog = co_await currentCatalogStatus(services->catalog);
    co_await deliverProductState(item, generation, services, std::move(catalog));
  }
}

boost::asio::awaitable<void> observeAccount(Item item, ConversationDocumentGeneration generation, Services services) {
  auto states = co_await services->accounts.service()->stateUpdates();
  co_await deliverOnEveryState(std::move(item), generation, std::move(services), std::move(states));
}

boost::asio::awaitable<void> observeSettings(Item item, ConversationDocumentGeneration generation, Services services) {
  // Loads first when the settings were never read; the stream then starts with the loaded state.
  auto states = co_await services->settings.handle()->stateUpdates();
  co_await deliverOnEveryState(std::move(item), generation, std::move(services), std::move(states));
}

boost::asio::awaitable<std::unique_ptr<WayfernLanguageStream>> openLanguageStream(
    std::shared_ptr<WayfernSettingsPresentationModel> model) {
  co_return model->languageUpdates();
}

// The presentation model lives on its own executor.
boost::asio::awaitable<std::unique_ptr<WayfernLanguageStream>> languageUpdatesOf(const Services& services) {
  auto opening = foundation::awaitOn(services->presentationExecutor, openLanguageStream(services->presentation));
  co_return co_await std::move(opening);
}

// Unlike the product state, a refused language ends the observation.
boost::asio::awaitable<void> observeLanguage(Item item, ConversationDocumentGeneration generation, Services services) {
  if (!currentItem(item, generation)) co_return;
  const auto languages = co_await languageUpdatesOf(services);
  while (const auto language = co_await languages->next()) {
    const auto current = currentItem(item, generation);
    if (!current) co_return;
    current->setLayoutDirection(layoutDirectionOf(*language));
    if (!co_await current->deliverJSON(localizationStatePayload(*language), generation)) {
      co_await current->closeDeliveryChannel(generation);
      co_return;
    }
  }
}

}  // namespace

ConversationNativeObservations::ConversationNativeObservations(boost::asio::any_io_executor mainExecutor,
                                                               std::weak_ptr<ConversationAccountBridgeItem> item,
                                                               ConversationObservedServices services)
    : mainExecutor_(std::move(mainExecutor)),
      item_(std::move(item)),
      services_(std::make_shared<const ConversationObservedServices>(std::move(services))) {
  if ((!services_->catalog.service() && !services_->catalog.failure()) ||
      (!services_->accounts.service() && !services_->accounts.failure())) {
    foundation::contractViolation("the observations need a catalog and an account service, or why there is none");
  }
}

ConversationNativeObservations::~ConversationNativeObservations() { cancel(); }

boost::asio::awaitable<void> ConversationNativeObservations::cancelAndWait() {
  Task tasks[] = {std::exchange(corvaneModelCatalogTask_, std::nullopt), std::exchange(corvaneAccountTask_, std::nullopt),
                  std::exchange(settingsTask_, std::nullopt), std::exchange(languageTask_, std::nullopt)};
  for (auto& task : tasks) {
    if (task) task->cancel();
  }
  for (auto& task : tasks) {
    if (task) (void)co_await task->join();
  }
}

void ConversationNativeObservations::cancel() {
  for (auto* task : {&corvaneModelCatalogTask_, &corvaneAccountTask_, &settingsTask_, &languageTask_}) task->reset();
}

boost::asio::awaitable<bool> ConversationNativeObservations::deliverModelCatalogState(
    ConversationDocumentGeneration generation) {
  const auto services = services_;
  auto catalog = co_await currentCatalogStatus(services->catalog);
  auto message = co_await readProductState(*services, std::move(catalog));
  const auto item = item_.lock();
  if (!item) co_return false;
  co_return co_await item->deliverJSON(std::move(message), generation);
}

void ConversationNativeObservations::start(ConversationDocumentGeneration generation) {
  startLanguageObservation(generation);
  startModelCatalogObservation(generation);
  startCorvaneAccountObservation(generation);
  startSettingsObservation(generation);
}

void ConversationNativeObservations::startModelCatalogObservation(ConversationDocumentGeneration generation) {
  if (corvaneModelCatalogTask_) return;
  if (!services_->catalog.service()) {
    corvaneModelCatalogTask_.emplace(mainExecutor_, deliverUnavailableCatalogOnce(item_, generation, services_));
    return;
  }
  corvaneModelCatalogTask_.emplace(mainExecutor_, observeModelCatalog(item_, generation, services_));
}

void ConversationNativeObservations::startCorvaneAccountObservation(ConversationDocumentGeneration generation) {
  if (corvaneAccountTask_ || !services_->accounts.service()) return;
  corvaneAccountTask_.emplace(mainExecutor_, observeAccount(item_, generation, services_));
}

void ConversationNativeObservations::startSettingsObservation(ConversationDocumentGeneration generation) {
  if (settingsTask_ || !services_->settings.handle()) return;
  settingsTask_.emplace(mainExecutor_, observeSettings(item_, generation, services_));
}

void ConversationNativeObservations::startLanguageObservation(ConversationDocumentGeneration generation) {
  if (languageTask_ || !services_->presentation) return;
  languageTask_.emplace(mainExecutor_, observeLanguage(item_, generation, services_));
}

}  // namespace wayfern
