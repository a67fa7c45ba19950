#pragma once
// One native request served in a task of its own, so that a program's end never waits for a native
// call: cancelling the wait (the program's deadline, its caller going) passes the cancellation on to the
// call and stops waiting at once. The call then runs on to its end and its reply is dropped. It runs
// under the program's deadline (foundation/concurrency/call_deadline.hpp), so its waits for a peer that
// does not answer end by then, and its thread of the blocking pool comes back.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <memory>

#include "app/computer_use/program_host/computer_program_native_routing.hpp"

namespace wayfern {

// The call runs on `executor`: the caller's strand (the stop is emitted there), carrying the program's
// deadline (foundation::executorWithCallDeadline, made once for the program). `handler` is kept as long
// as the call runs; its exception reaches the waiting caller.
boost::asio::awaitable<ComputerProgramNativeReply> serveLeavableNativeCall(
    boost::asio::any_io_executor executor, std::shared_ptr<const ComputerProgramNativeHandler> handler,
    ComputerProgramNativeRequest request);

}  // namespace wayfern
