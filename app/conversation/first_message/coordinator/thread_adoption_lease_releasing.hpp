#pragma once
// Gives back the adoption lease a thread start left on the thread's route in the runtime bus, once
// the thread's consumer no longer needs it held (or never will). One release undoes one start's lease:
// a route without a lease is left as it is, and a route nothing holds any more is dropped and its
// thread unsubscribed.
#include <boost/asio/awaitable.hpp>

#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

class ThreadAdoptionLeaseReleasing {
 public:
  virtual ~ThreadAdoptionLeaseReleasing() = default;
  virtual boost::asio::awaitable<void> releaseThreadAdoptionLease(ThreadID threadID) = 0;
};

}  // namespace wayfern
