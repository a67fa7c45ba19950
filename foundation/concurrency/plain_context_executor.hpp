#pragma once
// The io_context behind an executor (itself, a strand of it, counting work or not) as its plain executor:
// one that counts no work and whose copies refer to nothing of the context as they end. A thread that
// hands work to another thread's context posts through it, and reaches the caller's own executor (a
// strand's copy unlinks itself from the context's strand service as it ends) from the context's thread:
// nothing it destroys after the hand-over refers to a context its caller may end as soon as the work ran.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>

#include <optional>

namespace foundation {

using PlainContextExecutor = boost::asio::io_context::executor_type;

// Empty where the executor runs on something other than an io_context.
std::optional<PlainContextExecutor> plainContextExecutorOf(const boost::asio::any_io_executor& executor);

}  // namespace foundation
