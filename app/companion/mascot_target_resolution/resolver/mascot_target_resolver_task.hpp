#pragma once
// How the resolver and its controller start their tasks: queued on the main executor, so a task's body
// begins in a handler of its own, after the code that started it. A task cancelled from inside its own
// first steps (an observer stopping the controller at its first state, an input ending its resolver) is
// then cancelled at a wait it has reached; cancelled before it ever waited, the cancellation did not end
// it and the resolver was left running.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

foundation::OwnedTask<void> startQueuedMainTask(const boost::asio::any_io_executor& mainExecutor,
                                                boost::asio::awaitable<void> body);

}  // namespace wayfern
