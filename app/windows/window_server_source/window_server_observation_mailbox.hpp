#pragma once
// WindowServerObservationMailbox: the queue between one registration of the window-server source and
// its stream. It keeps only the newest undelivered observation of each fact and hands all of them out
// together as one `observed` event, in the order their facts were last enqueued; then, once ended, an
// optional terminal event; then nothing. So a slow consumer gets the newest value of each fact, never a
// backlog: at most three observations and one terminal event are held. Several consumers may wait at
// once and are served first in, first out. Confined to the main executor.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/windows/observation_model/window_observation_event.hpp"
#include "app/windows/observation_model/window_observation_source_error.hpp"
#include "app/windows/window_server_source/window_server_observation_projector.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {

class WindowServerObservationMailbox {
 public:
  WindowServerObservationMailbox() = default;
  WindowServerObservationMailbox(const WindowServerObservationMailbox&) = delete;
  WindowServerObservationMailbox& operator=(const WindowServerObservationMailbox&) = delete;

  // Dropped once the mailbox is finished.
  void enqueue(const WindowServerObservationBatch& batch);
  // The next event; nothing once the mailbox is finished and drained. Never fails.
  boost::asio::awaitable<std::optional<WindowObservationEvent>> next();
  // Ends without a terminal event; pending observations are discarded, unless `fail` came first.
  void finish();
  // Ends with `terminal`, handed out after the pending observations; ignored once finished.
  void fail(WindowObservationEvent terminal);

  bool isFinished() const { return isFinished_; }
  std::size_t waiterCount() const { return waiters_.size(); }

 private:
  using Waiter = std::shared_ptr<foundation::OneShot<std::optional<WindowObservationEvent>>>;

  std::optional<WindowObservationEvent> takeNextEvent();
  WindowObservationEvent takePendingBatch();
  WindowObservationEvent consistencyFailure(WindowObservationSourceError error);
  void deliverToWaiters();

  std::map<WindowServerIntermediateFact, WindowObservation> pending_;
  std::vector<WindowServerIntermediateFact> pendingOrder_;
  std::optional<WindowObservationEvent> terminal_;
  bool isFinished_ = false;
  std::deque<Waiter> waiters_;
};

}  // namespace wayfern
