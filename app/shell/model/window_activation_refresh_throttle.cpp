#include "app/shell/model/window_activation_refresh_throttle.hpp"

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

CorvaneAccountWindowActivationRefreshThrottle::CorvaneAccountWindowActivationRefreshThrottle(Duration interval)
    : interval_(interval) {
  if (interval <= Duration::zero()) foundation::contractViolation("the account refresh throttle needs a positive interval");
}

bool CorvaneAccountWindowActivationRefreshThrottle::admit(Instant now) {
  if (nextEligibleInstant_ && now < *nextEligibleInstant_) return false;
  nextEligibleInstant_ = now + interval_;
  return true;
}

}  // namespace wayfern
