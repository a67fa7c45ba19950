#pragma once
// runBounded: runs `body(index)` for every index below `count`, at most `limit` at a time, started in
// index order: the first `limit` at once, then the next one each time one ends. Returns when all have
// ended; cancelling the caller cancels those under way. The bodies run on the caller's executor, which
// must be serial (a strand): they share the count of started indexes.
//
// An exception from a body stops no other body under way; the first one is rethrown once all have ended.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <functional>

namespace wayfern {

boost::asio::awaitable<void> runBounded(std::size_t count, std::size_t limit,
                                        std::function<boost::asio::awaitable<void>(std::size_t)> body);

}  // namespace wayfern
