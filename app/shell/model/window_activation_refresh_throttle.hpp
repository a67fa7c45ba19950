#pragma once
// Limits the account refreshes that windows becoming key ask for: one per interval on the continuous
// clock. The first request is admitted; an instant equal to the next eligible one is admitted too.
#include <optional>

#include "foundation/concurrency/continuous_clock.hpp"

namespace wayfern {

class CorvaneAccountWindowActivationRefreshThrottle {
 public:
  using Instant = foundation::ContinuousClock::time_point;
  using Duration = foundation::ContinuousClock::duration;

  // A non-positive interval is a programming error and aborts.
  explicit CorvaneAccountWindowActivationRefreshThrottle(Duration interval);

  // Admits `now` unless it is earlier than the next eligible instant; an admission moves that instant.
  bool admit(Instant now);

 private:
  Duration interval_;
  std::optional<Instant> nextEligibleInstant_;
};

}  // namespace wayfern
