#pragma once
// How the resolver and its controller start their tasks: queued on the main executor, so a task's body
// begins in a handler of its own. A task that ends itself (its resolver finished from inside it) is then
// always cancelled after a suspension, which Asio's spawning survives; cancelled before its first one,
// the cancellation would be thrown out of the executor's run.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

foundation::OwnedTask<void> startQueuedMainTask(const boost::asio::any_io_executor& mainExecutor,
                                                boost::asio::awaitable<void> body);

}  // namespace wayfern
