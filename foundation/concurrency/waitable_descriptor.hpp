#pragma once
// Waiting on a descriptor that someone else owns (a child's pipe or process descriptor) without
// blocking a thread: a close-on-exec duplicate that an executor can watch, a wait until it is readable
// (for a process descriptor: until the process has ended), and a reader that throws away what arrives.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <expected>
#include <memory>

namespace foundation {

// The duplicate, or the system error number when it cannot be made. Closing it never touches the
// original, and no child started later inherits it.
std::expected<boost::asio::posix::stream_descriptor, int> waitableDuplicate(
    const boost::asio::any_io_executor& executor, int descriptor);

// Completes once the descriptor is readable; a cancellation throws `operation_aborted`.
boost::asio::awaitable<void> waitUntilReadable(boost::asio::posix::stream_descriptor& descriptor);

// Reads and drops what arrives until the end of the input or a failure, so that a chatty writer never
// blocks on a full pipe. Closing `stream` elsewhere ends it too (a grandchild may keep a pipe open).
boost::asio::awaitable<void> discardUntilEnd(std::shared_ptr<boost::asio::posix::stream_descriptor> stream);

}  // namespace foundation
