#include "app/conversation/account_bridge/observations/product_state_reading.hpp"

#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/conversation/account_bridge/observations/account_state_fields.hpp"

namespace wayfern {
namespace {

boost::asio::awaitable<foundation::JsonObject> readComposerFields(const WayfernSettingsAccess& settings) {
  if (const auto* failure = settings.compositionFailure()) co_return unavailableSettingsFields(*failure);
  // Loads first when the settings were never read.
  const auto state = co_await settings.handle()->currentState();
  co_return composerSettingsFields(state);
}

boost::asio::awaitable<foundation::JsonObject> readAccountFields(const CorvaneAccountAccess& accounts) {
  if (const auto* failure = accounts.failure()) co_return unavailableAccountFields(*failure);
  const auto state = co_await accounts.service()->state();
  co_return accountStateFields(state);
}

}  // namespace

boost::asio::awaitable<ProductCatalogStatus> currentCatalogStatus(const CorvaneModelCatalogAccess& catalog) {
  const auto service = catalog.service();
  if (!service) co_return ProductCatalogStatus::of(*catalog.failure());
  // The service's stream starts with its current state.
  const auto states = co_await service->stateUpdates();
  const auto state = co_await states->next();
  co_return state ? ProductCatalogStatus::of(*state) : ProductCatalogStatus::of(CorvaneModelCatalogState{});
}

boost::asio::awaitable<VadedJSONValue> readProductState(const ConversationObservedServices& services,
                                                        ProductCatalogStatus catalog) {
  const auto service = services.catalog.service();
  const auto ownership = service ? service->modelServiceCredentialOwnership() : CorvaneModelServiceCredentialOwnership::unknown;
  auto composer = co_await readComposerFields(services.settings);
  auto account = co_await readAccountFields(services.accounts);
  co_return makeProductStatePayload(catalog, ownership, std::move(composer), std::move(account));
}

}  // namespace wayfern
