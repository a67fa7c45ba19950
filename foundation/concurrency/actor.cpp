#include "foundation/concurrency/actor.hpp"

#include <boost/asio/this_coro.hpp>

#include <string>

#include "foundation/concurrency/forwarded_call.hpp"
#include "foundation/concurrency/task_local.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace foundation {
namespace {

// The executor under a strand, so that a strand is never layered on another.
boost::asio::any_io_executor underlyingExecutor(const boost::asio::any_io_executor& executor) {
  // Nor does an actor keep the task-local values of a task that happened to make it.
  const boost::asio::any_io_executor plain = withoutTaskLocals(executor);
  if (const auto* strand = plain.target<Actor::Strand>()) return strand->get_inner_executor();
  return plain;
}

}  // namespace

Actor::Actor(const boost::asio::any_io_executor& executor)
    : strand_(boost::asio::make_strand(underlyingExecutor(executor))) {}

boost::asio::awaitable<void> Actor::callOnStrand(boost::asio::awaitable<void> body, Strand strand) {
  const boost::asio::any_io_executor caller = co_await boost::asio::this_coro::executor;
  // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto call = detail::awaitOnExecutor(carryingTaskLocals(caller, strand), std::move(body));
  co_await std::move(call);
}

void Actor::abortOffStrand(const std::source_location& caller) {
  contractViolation(std::string("an actor's strand-only code ran off its strand: ") + caller.function_name());
}

}  // namespace foundation
