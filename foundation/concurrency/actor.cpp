#include "foundation/concurrency/actor.hpp"

#include <boost/asio/dispatch.hpp>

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

void Actor::forwardCallerCancellation(boost::asio::cancellation_slot callerSlot, const Strand& strand,
                                      const std::shared_ptr<CallCancellation>& cancellation) {
  if (!callerSlot.is_connected()) return;
  callerSlot.assign([strand, cancellation](boost::asio::cancellation_type type) {
    boost::asio::dispatch(strand, [cancellation, type] {
      if (!cancellation->bodyEnded) cancellation->signal.emit(type);
    });
  });
}

void Actor::abortOffStrand(const std::source_location& caller) {
  contractViolation(std::string("an actor's strand-only code ran off its strand: ") + caller.function_name());
}

}  // namespace foundation
