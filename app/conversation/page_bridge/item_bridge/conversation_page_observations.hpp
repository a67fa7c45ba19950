#pragma once
// ConversationPageObservations: the item's observations of the model catalog, the account, the
// settings, the interface language and the screen-capture prompts, which push their states to the
// page. Their owner installs them on the web item's bridge; every member is called on the main thread.
#include <boost/asio/awaitable.hpp>

#include "app/conversation/page_bridge/bridge/conversation_bridge_identifiers.hpp"

namespace wayfern {

class ConversationPageObservations {
 public:
  virtual ~ConversationPageObservations() = default;

  // Cancels the observation tasks and waits until each has ended.
  virtual boost::asio::awaitable<void> cancelAndWait() = 0;
  // Cancels the observation tasks without waiting (the document ended).
  virtual void cancel() = 0;
  // Sends the current model-catalog state ("productState"); true when the page accepted it.
  virtual boost::asio::awaitable<bool> deliverModelCatalogState(ConversationDocumentGeneration generation) = 0;
  // Starts the observations for `generation`; each does nothing while its task runs.
  virtual void start(ConversationDocumentGeneration generation) = 0;
};

}  // namespace wayfern
