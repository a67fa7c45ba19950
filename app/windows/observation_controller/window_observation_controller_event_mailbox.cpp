#include "app/windows/observation_controller/window_observation_controller_event_mailbox.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

using ControllerEvent = WindowObservationControllerEvent;

bool WindowObservationControllerEventMailbox::deliver(ControllerEvent event) {
  if (isFinished_) return false;
  bool replacedSnapshot = false;
  if (std::holds_alternative<ControllerEvent::snapshot>(event.value)) {
    replacedSnapshot = latestSnapshot_.has_value();
    latestSnapshot_.emplace(std::move(event));
  } else if (std::holds_alternative<ControllerEvent::targetGeometryInteraction>(event.value)) {
    latestGeometryInteraction_.emplace(std::move(event));
  } else {
    // The slots are newer than everything queued: an ordered event moves them in ahead of itself.
    if (latestGeometryInteraction_) orderedEvents_.push_back(*std::exchange(latestGeometryInteraction_, std::nullopt));
    if (latestSnapshot_) orderedEvents_.push_back(*std::exchange(latestSnapshot_, std::nullopt));
    orderedEvents_.push_back(std::move(event));
  }
  wakeReader();
  return replacedSnapshot;
}

std::optional<ControllerEvent> WindowObservationControllerEventMailbox::takeNext() {
  if (!orderedEvents_.empty()) {
    ControllerEvent event = std::move(orderedEvents_.front());
    orderedEvents_.pop_front();
    return event;
  }
  // With both slots filled the interaction goes first, whatever their order of arrival.
  if (latestGeometryInteraction_) return std::exchange(latestGeometryInteraction_, std::nullopt);
  if (latestSnapshot_) return std::exchange(latestSnapshot_, std::nullopt);
  return std::nullopt;
}

void WindowObservationControllerEventMailbox::wakeReader() {
  std::unique_lock lock(waiterMutex_);
  if (!waiter_.isParked()) return;
  if (auto event = takeNext()) {
    auto wakeUp = waiter_.handOver(std::move(*event));
    lock.unlock();
    std::move(wakeUp).run();
  } else if (isFinished_) {
    auto wakeUp = waiter_.wake();
    lock.unlock();
    std::move(wakeUp).run();
  }
}

boost::asio::awaitable<std::optional<ControllerEvent>> WindowObservationControllerEventMailbox::next() {
  if (auto event = takeNext()) co_return event;
  if (isFinished_) co_return std::nullopt;
  // Parks only while there is still nothing to take: what came in between is taken at once.
  co_await waiter_.park(waiterMutex_, [this] {
    if (waiter_.isWaiting()) foundation::contractViolation("a controller's event mailbox has one reader at a time");
    return orderedEvents_.empty() && !latestGeometryInteraction_ && !latestSnapshot_ && !isFinished_;
  });
  std::optional<ControllerEvent> handedOver;
  {
    std::lock_guard lock(waiterMutex_);
    handedOver = waiter_.takeHandedOver();
  }
  if (handedOver) co_return handedOver;
  co_return takeNext();
}

void WindowObservationControllerEventMailbox::finish() {
  orderedEvents_.clear();
  latestGeometryInteraction_.reset();
  latestSnapshot_.reset();
  isFinished_ = true;
  wakeReader();
}

void WindowObservationControllerEventMailbox::markFinished() {
  isFinished_ = true;
  wakeReader();
}

}  // namespace wayfern
