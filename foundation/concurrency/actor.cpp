#include "foundation/concurrency/actor.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <string>

#include "foundation/contract/contract_violation.hpp"

namespace foundation {
namespace {

// The executor under a strand, so that a strand is never layered on another.
boost::asio::any_io_executor underlyingExecutor(const boost::asio::any_io_executor& executor) {
  if (const auto* strand = executor.target<Actor::Strand>()) return strand->get_inner_executor();
  return executor;
}

}  // namespace

Actor::Actor(const boost::asio::any_io_executor& executor)
    : strand_(boost::asio::make_strand(underlyingExecutor(executor))) {}

boost::asio::awaitable<void> Actor::callOnStrand(boost::asio::awaitable<void> body, Strand strand,
                                                 std::shared_ptr<CallCancellation> cancellation) {
  // The caller's slot is replaced by its next wait; until then a late cancellation finds the body ended.
  const boost::asio::cancellation_state callerState = co_await boost::asio::this_coro::cancellation_state;
  if (boost::asio::cancellation_slot callerSlot = callerState.slot(); callerSlot.is_connected()) {
    callerSlot.assign([strand, cancellation](boost::asio::cancellation_type type) {
      boost::asio::dispatch(strand, [cancellation, type] {
        if (!cancellation->bodyEnded) cancellation->signal.emit(type);
      });
    });
  }
  auto call = boost::asio::co_spawn(
      strand, std::move(body),
      boost::asio::bind_cancellation_slot(cancellation->signal.slot(), boost::asio::use_awaitable));
  co_await std::move(call);
}

void Actor::abortOffStrand(const std::source_location& caller) {
  contractViolation(std::string("an actor's strand-only code ran off its strand: ") + caller.function_name());
}

}  // namespace foundation
