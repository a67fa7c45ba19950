#include "app/agent_runtime/infrastructure/agent_runtime_delivery_channel.hpp"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace wayfern {
namespace {

bool isCancelled(const boost::asio::cancellation_state& state) {
  return state.cancelled() != boost::asio::cancellation_type::none;
}

[[noreturn]] void abortOnContractBreach(const char* what) {
  std::fprintf(stderr, "delivery channel misuse: %s\n", what);
  std::abort();
}

// Runs a step that never waits on the strand and resumes the caller with its result: one hop there and
// one back, without a coroutine of its own. Delivery is the hot path of every routed event.
template <typename Result, typename Step>
boost::asio::awaitable<Result> stepOnStrand(const foundation::Actor::Strand& strand, Step step) {
  return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>, void(Result)>(
      [](auto handler, const foundation::Actor::Strand& onStrand, Step work) {
        boost::asio::post(onStrand, [handler = std::move(handler), work = std::move(work)]() mutable {
          Result result = work();
          const auto callerExecutor = boost::asio::get_associated_executor(handler);
          boost::asio::post(callerExecutor, [handler = std::move(handler), result = std::move(result)]() mutable {
            std::move(handler)(std::move(result));
          });
        });
      },
      boost::asio::use_awaitable, strand, std::move(step));
}

AgentRuntimeDeliveryChannel::NextResult resultOf(AgentRuntimeDeliveryChannel::ReceiveResult received) {
  if (auto* delivery = std::get_if<AgentRuntimeDelivery>(&received)) return std::optional(std::move(*delivery));
  auto& finished = std::get<AgentRuntimeDeliveryChannel::Finished>(received);
  if (finished.failure) return std::unexpected(std::move(*finished.failure));
  return std::optional<AgentRuntimeDelivery>();
}

}  // namespace

std::shared_ptr<AgentRuntimeDeliveryChannel> AgentRuntimeDeliveryChannel::create(
    const boost::asio::any_io_executor& executor, AgentRuntimeDeliveryChannelID id, AgentRuntimeDeliveryScope scope,
    std::int64_t capacity) {
  return std::make_shared<AgentRuntimeDeliveryChannel>(ConstructionToken{}, executor, id, std::move(scope), capacity);
}

AgentRuntimeDeliveryChannel::AgentRuntimeDeliveryChannel(ConstructionToken,
                                                         const boost::asio::any_io_executor& executor,
                                                         AgentRuntimeDeliveryChannelID id,
                                                         AgentRuntimeDeliveryScope scope, std::int64_t capacity)
    : Actor(executor), id_(id), scope_(std::move(scope)), capacity_(capacity) {}

boost::asio::awaitable<AgentRuntimeDeliveryOutcome> AgentRuntimeDeliveryChannel::deliver(
    AgentRuntimeDelivery delivery) {
  return stepOnStrand<AgentRuntimeDeliveryOutcome>(
      strand(), [self = shared_from_this(), delivery = std::move(delivery)]() mutable {
        return self->deliverNow(std::move(delivery));
      });
}

boost::asio::awaitable<void> AgentRuntimeDeliveryChannel::finish(
    std::optional<AgentRuntimeDeliveryChannelFailure> failure) {
  return onStrand([self = shared_from_this(), failure = std::move(failure)]() mutable -> boost::asio::awaitable<void> {
    self->finishNow(std::move(failure));
    co_return;
  });
}

boost::asio::awaitable<AgentRuntimeDeliveryChannel::NextResult> AgentRuntimeDeliveryChannel::next() {
  // A caller that no longer throws on cancellation may call while already cancelled.
  const boost::asio::cancellation_state callerState = co_await boost::asio::this_coro::cancellation_state;
  const bool callerCancelled = isCancelled(callerState);
  // A named body: g++ 12 destroys a lambda temporary inside a co_await expression twice.
  auto body = [self = shared_from_this(), callerCancelled] { return self->nextOnStrand(callerCancelled); };
  co_return co_await onStrand(std::move(body));
}

boost::asio::awaitable<AgentRuntimeDeliveryChannel::BatchResult> AgentRuntimeDeliveryChannel::receive(
    std::int64_t limit) {
  if (limit < 1) abortOnContractBreach("the item limit of receive must be at least 1");
  const boost::asio::cancellation_state callerState = co_await boost::asio::this_coro::cancellation_state;
  const bool callerCancelled = isCancelled(callerState);
  auto body = [self = shared_from_this(), limit, callerCancelled]() -> boost::asio::awaitable<BatchResult> {
    NextResult first = co_await self->nextOnStrand(callerCancelled);
    if (!first) co_return std::unexpected(std::move(first.error()));
    if (!*first) co_return std::optional<std::vector<AgentRuntimeDelivery>>();
    const auto more = std::min<std::int64_t>(std::ssize(self->buffered_), limit - 1);
    std::vector<AgentRuntimeDelivery> batch;
    batch.reserve(static_cast<std::size_t>(more + 1));
    batch.push_back(std::move(**first));
    const auto end = self->buffered_.begin() + more;
    std::move(self->buffered_.begin(), end, std::back_inserter(batch));
    self->buffered_.erase(self->buffered_.begin(), end);
    co_return std::optional(std::move(batch));
  };
  co_return co_await onStrand(std::move(body));
}

boost::asio::awaitable<AgentRuntimeDeliveryChannel::NextResult> AgentRuntimeDeliveryChannel::nextOnStrand(
    bool callerCancelled) {
  if (!buffered_.empty()) {
    AgentRuntimeDelivery oldest = std::move(buffered_.front());
    buffered_.pop_front();
    co_return std::optional(std::move(oldest));
  }
  if (isFinished_) {
    if (terminalFailure_) co_return std::unexpected(*terminalFailure_);
    co_return std::optional<AgentRuntimeDelivery>();
  }
  if (receiver_) abortOnContractBreach("a second receive while one is waiting");

  // Cancellation ends the wait by ending the channel, never as an exception past this body.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  // A handle on the live state: it also shows cancellations that arrive later.
  const boost::asio::cancellation_state cancellation = co_await boost::asio::this_coro::cancellation_state;
  auto receiver = std::make_shared<foundation::OneShot<ReceiveResult>>();
  receiver_ = receiver;
  if (callerCancelled || isCancelled(cancellation)) finishNow(std::nullopt);

  std::optional<ReceiveResult> received;
  try {
    received = co_await receiver->wait();
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
  }
  if (!received) {
    // The finish resumes the receiver, unless an item or an end resumed it first.
    finishNow(std::nullopt);
    received = co_await receiver->wait();
  } else if (isCancelled(cancellation)) {
    // Cancelled after an item was handed over: the item is the caller's, the channel still ends.
    finishNow(std::nullopt);
  }
  co_return resultOf(std::move(*received));
}

AgentRuntimeDeliveryOutcome AgentRuntimeDeliveryChannel::deliverNow(AgentRuntimeDelivery delivery) {
  if (isFinished_) return AgentRuntimeDeliveryOutcome::channelFinished;
  if (receiver_) {
    auto receiver = std::move(receiver_);
    receiver_.reset();
    receiver->resume(ReceiveResult(std::move(delivery)));
    return AgentRuntimeDeliveryOutcome::accepted;
  }
  if (std::ssize(buffered_) >= capacity_) {
    finishNow(AgentRuntimeDeliveryChannelFailure::overflow());
    return AgentRuntimeDeliveryOutcome::overflowed;
  }
  buffered_.push_back(std::move(delivery));
  return AgentRuntimeDeliveryOutcome::accepted;
}

void AgentRuntimeDeliveryChannel::finishNow(std::optional<AgentRuntimeDeliveryChannelFailure> failure) {
  if (isFinished_) return;
  isFinished_ = true;
  terminalFailure_ = std::move(failure);
  // Items not yet received are discarded, on a plain end too.
  std::deque<AgentRuntimeDelivery>().swap(buffered_);
  if (receiver_) {
    auto receiver = std::move(receiver_);
    receiver_.reset();
    receiver->resume(ReceiveResult(Finished{terminalFailure_}));
  }
}

}  // namespace wayfern
