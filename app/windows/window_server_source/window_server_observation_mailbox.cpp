#include "app/windows/window_server_source/window_server_observation_mailbox.hpp"

#include <algorithm>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace wayfern {
namespace {

using MailboxFailure = WindowServerObservationFailure;

}  // namespace

void WindowServerObservationMailbox::enqueue(const WindowServerObservationBatch& batch) {
  if (isFinished_) return;
  const auto store = [this](WindowServerIntermediateFact fact, const std::optional<WindowObservation>& observation) {
    if (!observation) return;
    if (pending_.contains(fact)) std::erase(pendingOrder_, fact);
    pendingOrder_.push_back(fact);
    pending_.insert_or_assign(fact, *observation);
  };
  store(WindowServerIntermediateFact::geometry, batch.geometry);
  store(WindowServerIntermediateFact::lifecycle, batch.lifecycle);
  store(WindowServerIntermediateFact::visibility, batch.visibility);
  deliverToWaiters();
}

boost::asio::awaitable<std::optional<WindowObservationEvent>> WindowServerObservationMailbox::next() {
  if (auto event = takeNextEvent()) co_return event;
  if (isFinished_) co_return std::nullopt;
  auto waiter = std::make_shared<foundation::OneShot<std::optional<WindowObservationEvent>>>();
  waiters_.push_back(waiter);
  deliverToWaiters();
  try {
    co_return co_await waiter->wait();
  } catch (const boost::system::system_error& error) {
    // A consumer that went away leaves no waiter behind for the next event to be handed to.
    if (error.code() == boost::asio::error::operation_aborted) std::erase(waiters_, waiter);
    throw;
  }
}

void WindowServerObservationMailbox::finish() {
  if (!terminal_) {
    pending_.clear();
    pendingOrder_.clear();
    isFinished_ = true;
  }
  deliverToWaiters();
}

void WindowServerObservationMailbox::fail(WindowObservationEvent terminal) {
  if (isFinished_) return;
  terminal_.emplace(std::move(terminal));
  isFinished_ = true;
  deliverToWaiters();
}

std::optional<WindowObservationEvent> WindowServerObservationMailbox::takeNextEvent() {
  if (!pendingOrder_.empty()) return takePendingBatch();
  if (terminal_) {
    auto event = std::move(*terminal_);
    terminal_.reset();
    return event;
  }
  return std::nullopt;
}

WindowObservationEvent WindowServerObservationMailbox::takePendingBatch() {
  std::vector<WindowObservation> observations;
  for (const auto fact : pendingOrder_) {
    const auto found = pending_.find(fact);
    if (found == pending_.end()) {
      return consistencyFailure(WindowObservationSourceError::windowServer{
          MailboxFailure::mailboxPendingFactMissing{factKindOf(fact)}});
    }
    observations.push_back(std::move(found->second));
    pending_.erase(found);
  }
  if (!pending_.empty()) {
    return consistencyFailure(WindowObservationSourceError::windowServer{
        MailboxFailure::mailboxPendingOrderMissing{factKindOf(pending_.begin()->first)}});
  }
  pendingOrder_.clear();
  auto batch = WindowObservationBatch::make(std::move(observations));
  if (!batch) return consistencyFailure(WindowObservationSourceError::batchCreation{batch.error()});
  return WindowObservationEvent::observed{std::move(*batch)};
}

WindowObservationEvent WindowServerObservationMailbox::consistencyFailure(WindowObservationSourceError error) {
  pending_.clear();
  pendingOrder_.clear();
  terminal_.reset();
  isFinished_ = true;
  return WindowObservationEvent::sourceFailed{std::move(error)};
}

void WindowServerObservationMailbox::deliverToWaiters() {
  while (!waiters_.empty()) {
    auto event = takeNextEvent();
    if (!event) break;
    auto waiter = std::move(waiters_.front());
    waiters_.pop_front();
    waiter->resume(std::move(event));
  }
  if (!isFinished_) return;
  auto remaining = std::move(waiters_);
  waiters_.clear();
  for (auto& waiter : remaining) waiter->resume(std::nullopt);
}

}  // namespace wayfern
