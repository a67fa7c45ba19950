#pragma once
// The queue between one controller and the single reader of its event stream. Every event that must not
// be lost is queued in arrival order; of snapshots and of geometry interactions only the latest
// undelivered one is kept, so a slow reader sees the newest state. No capacity limit: the coalescing
// keeps the high-rate events from piling up. Confined to the controller's (main) executor.
#include <deque>
#include <mutex>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/windows/observation_controller/window_observation_controller_event.hpp"
#include "foundation/concurrency/parked_waiter.hpp"

namespace wayfern {

class WindowObservationControllerEventMailbox {
 public:
  WindowObservationControllerEventMailbox() = default;
  WindowObservationControllerEventMailbox(const WindowObservationControllerEventMailbox&) = delete;
  WindowObservationControllerEventMailbox& operator=(const WindowObservationControllerEventMailbox&) = delete;

  // True exactly when `event` is a snapshot that replaced a pending, unread snapshot. A finished mailbox
  // drops the event.
  bool deliver(WindowObservationControllerEvent event);
  // The next event, suspending while there is none; nothing once finished and empty. One reader.
  boost::asio::awaitable<std::optional<WindowObservationControllerEvent>> next();
  // Ends the mailbox and discards what it holds.
  void finish();
  // Ends the mailbox once the reader has taken what it holds.
  void markFinished();

  bool isFinished() const { return isFinished_; }

 private:
  std::optional<WindowObservationControllerEvent> takeNext();
  void wakeReader();

  std::deque<WindowObservationControllerEvent> orderedEvents_;
  std::optional<WindowObservationControllerEvent> latestGeometryInteraction_;
  std::optional<WindowObservationControllerEvent> latestSnapshot_;
  bool isFinished_ = false;
  // The waiter's own guard; every access happens on the controller's executor.
  std::mutex waiterMutex_;
  foundation::ParkedWaiter<WindowObservationControllerEvent> waiter_;
};

}  // namespace wayfern
