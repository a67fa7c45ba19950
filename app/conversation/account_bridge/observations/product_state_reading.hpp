#pragma once
// Builds the page's "productState" from the services' current states, each read on its own executor.
#include <boost/asio/awaitable.hpp>

#include "app/conversation/account_bridge/observations/conversation_native_observations.hpp"
#include "app/conversation/account_bridge/observations/product_state_payload.hpp"

namespace wayfern {

// The catalog service's state now, or its composition failure.
boost::asio::awaitable<ProductCatalogStatus> currentCatalogStatus(const CorvaneModelCatalogAccess& catalog);
// The whole message for `catalog`, with the composer and account members read now.
boost::asio::awaitable<VadedJSONValue> readProductState(const ConversationObservedServices& services,
                                                        ProductCatalogStatus catalog);

}  // namespace wayfern
