#pragma once
// The resolver as its resolution controller sees it: started once, it reports every step of its work as
// one event stream, which ends when the resolver ends. Letting the stream go (dropping it unread, or
// after reading part of it) stops the resolver and all its tasks.
#include <expected>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/companion/mascot_target_resolution/mascot_target_resolution_event.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_failure.hpp"
#include "app/windows/observation_sources/observation_stream.hpp"

namespace wayfern {

using MascotTargetResolutionEventStream = ObservationStream<MascotTargetResolutionEvent>;

class MascotTargetResolving {
 public:
  virtual ~MascotTargetResolving() = default;
  // Main thread. Fails with `alreadyStarted` unless the resolver is new, and with the failure of a source
  // that could not be subscribed to. Any other exception is a breach of this contract.
  virtual boost::asio::awaitable<std::expected<MascotTargetResolutionEventStream, MascotTargetResolutionFailure>>
  start() = 0;
  // Main thread; does nothing unless running. The event stream ends at once.
  virtual void stop() = 0;
};

}  // namespace wayfern
