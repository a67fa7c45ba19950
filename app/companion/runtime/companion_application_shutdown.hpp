#pragma once
// The end of the companion layer when the application terminates. Main thread only.
//
// Close requests from the panel and the mascot are dropped from the start, running lifecycle operations
// are waited for within the application's termination budget, then every active companion is closed
// with the reason applicationShutdown, one after the other in activation-ID order. A claim whose
// operation was still running when the budget ran out is reported unresolved and left alone: closing it
// would race the operation that holds it. Coordinator termination requests arriving meanwhile are still
// handled; a claim one of them ends before shutdown reaches it yields a failed item.
#include <boost/asio/awaitable.hpp>

#include <vector>

#include "app/companion/runtime/companion_application_shutdown_item.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class CompanionActivationController;
class CompanionActivationRegistry;

// One item per claim of the registry, in the order they were handled. `budget` bounds the wait for the
// running operations only; each close is bounded by its host's stop.
boost::asio::awaitable<std::vector<CompanionApplicationShutdownItem>> shutDownCompanionApplication(
    CompanionActivationController& controller, CompanionActivationRegistry& registry, foundation::Clock& clock,
    foundation::Clock::Duration budget);

}  // namespace wayfern
