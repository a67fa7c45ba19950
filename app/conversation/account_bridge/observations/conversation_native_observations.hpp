#pragma once
// ConversationNativeObservations: the item's observations of the model catalog, the account, the
// settings and the interface language, which push "productState" and "localizationState" snapshots to
// the page of one document generation. Each observation is one task on the item's main executor whose
// handle is kept here: a start does nothing while a handle is kept, finished or not, until the common
// cancellation clears them. A task holds the item weakly and ends when its stream ends, the item goes,
// the item's generation is no longer the one it was started for, or it is cancelled. Service state is
// read on each service's own executor and copied back before a message is built.
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/account/model_catalog_service/corvane_model_catalog_service.hpp"
#include "app/conversation/account_bridge/item/conversation_account_bridge_item.hpp"
#include "app/conversation/page_bridge/item_bridge/conversation_page_observations.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class WayfernSettingsPresentationModel;

struct ConversationObservedServices {
  CorvaneModelCatalogAccess catalog;
  CorvaneAccountAccess accounts;
  WayfernSettingsAccess settings;
  // The interface language; none: the page keeps the language it was loaded with.
  std::shared_ptr<WayfernSettingsPresentationModel> presentation;
  boost::asio::any_io_executor presentationExecutor;  // where the presentation model lives
};

class ConversationNativeObservations final : public ConversationPageObservations {
 public:
  ConversationNativeObservations(boost::asio::any_io_executor mainExecutor,
                                 std::weak_ptr<ConversationAccountBridgeItem> item, ConversationObservedServices services);
  ~ConversationNativeObservations() override;

  // The handles are cleared before anything else, so a start made meanwhile starts afresh.
  boost::asio::awaitable<void> cancelAndWait() override;
  void cancel() override;
  boost::asio::awaitable<bool> deliverModelCatalogState(ConversationDocumentGeneration generation) override;
  // The language, model-catalog, account and settings observations.
  void start(ConversationDocumentGeneration generation) override;

  void startModelCatalogObservation(ConversationDocumentGeneration generation);
  void startCorvaneAccountObservation(ConversationDocumentGeneration generation);
  void startSettingsObservation(ConversationDocumentGeneration generation);
  void startLanguageObservation(ConversationDocumentGeneration generation);

 private:
  using Task = std::optional<foundation::OwnedTask<void>>;

  const boost::asio::any_io_executor mainExecutor_;
  const std::weak_ptr<ConversationAccountBridgeItem> item_;
  const std::shared_ptr<const ConversationObservedServices> services_;
  Task corvaneModelCatalogTask_;
  Task corvaneAccountTask_;
  Task settingsTask_;
  Task languageTask_;
};

}  // namespace wayfern
