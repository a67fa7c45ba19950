#pragma once
// The page sessions of a call's target: what an entry reads or does on the page goes through them.
#include <expected>
#include <type_traits>
#include <utility>

#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"

namespace browser_provider {

// `body` on the page sessions of the target's cached connection; a failed acquisition passes as it is.
template <class Body>
auto withTargetPages(BrowserConnectionAcquiring& connections, const BrowserPageTarget& target, Body&& body)
    -> std::invoke_result_t<Body&, PageSessionConnection&> {
  auto connection = acquireTargetConnection(connections, target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  BrokerPageSessionConnection pages(connections.brokerClient(), **connection);
  return body(pages);
}

}  // namespace browser_provider
