#include "app/computer_use/program_host/computer_program_leavable_native_call.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>

#include <exception>
#include <variant>

#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/spawned_body_end.hpp"

namespace wayfern {
namespace {

using Outcome = std::variant<ComputerProgramNativeReply, std::exception_ptr>;

// Shared by the waiting caller and the call's task, which keeps it until it ends.
struct LeavableCall {
  foundation::OneShot<Outcome> outcome;
  boost::asio::cancellation_signal stop;
};

// Keeps the handler, whose coroutine refers to it, until the call has ended.
boost::asio::awaitable<ComputerProgramNativeReply> serve(std::shared_ptr<const ComputerProgramNativeHandler> handler,
                                                         ComputerProgramNativeRequest request) {
  // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto serving = (*handler)(std::move(request));
  co_return co_await std::move(serving);
}

}  // namespace

boost::asio::awaitable<ComputerProgramNativeReply> serveLeavableNativeCall(
    boost::asio::any_io_executor executor, std::shared_ptr<const ComputerProgramNativeHandler> handler,
    ComputerProgramNativeRequest request) {
  auto call = std::make_shared<LeavableCall>();
  boost::asio::co_spawn(executor, foundation::endingWithoutCancellationCheck(serve(std::move(handler), std::move(request))),
                        boost::asio::bind_cancellation_slot(
                            call->stop.slot(), [call](std::exception_ptr failure, ComputerProgramNativeReply reply) {
                              call->outcome.resume(failure ? Outcome(failure) : Outcome(std::move(reply)));
                            }));
  Outcome outcome;
  try {
    auto waiting = call->outcome.wait();
    outcome = co_await std::move(waiting);
  } catch (...) {
    call->stop.emit(boost::asio::cancellation_type::terminal);
    throw;
  }
  if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*failure);
  co_return std::get<ComputerProgramNativeReply>(std::move(outcome));
}

}  // namespace wayfern
