#pragma once
// The typed half of a spawn whose Asio side is void-typed: Asio's spawning, completion and cancellation
// machinery is then compiled once, in a .cpp, rather than once per value type in every file that awaits
// an actor, a pool, a task or a deadline. The spawned body keeps its value in an optional of the awaiting
// coroutine; an exception travels as the spawn's own.
//
// The optional may sit in the awaiting coroutine's frame: while a spawn or group started with
// `use_awaitable` runs, its completion handler owns the awaiting coroutine, so the frame outlives every
// write of the body.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <utility>

namespace foundation {

// Awaits `body` and keeps its value in `*value`: a coroutine without a value that can be spawned where a
// valued one could not (its value type has no default constructor, or it would compile Asio's spawning
// code once more).
template <typename T>
boost::asio::awaitable<void> keepValue(boost::asio::awaitable<T> body, std::optional<T>* value) {
  auto ended = co_await std::move(body);
  value->emplace(std::move(ended));
}

namespace detail {

// Runs `body` through `spawnVoid(keeping body, spawnArgs...)` and gives the value it ended with.
template <typename T, typename... SpawnArgs>
boost::asio::awaitable<T> spawnKeepingValue(
    boost::asio::awaitable<void> (*spawnVoid)(boost::asio::awaitable<void>, SpawnArgs...),
    boost::asio::awaitable<T> body, SpawnArgs... spawnArgs) {
  std::optional<T> value;
  auto spawned = spawnVoid(keepValue(std::move(body), &value), std::move(spawnArgs)...);
  co_await std::move(spawned);
  co_return std::move(*value);
}

}  // namespace detail
}  // namespace foundation
