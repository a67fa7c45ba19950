#pragma once
// The target activator as the presentation coordinator holds it. Its implementation passes the gate's
// current-snapshot rule at the start and again before each later step, and answers `cancelled` when its
// task is cancelled.
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "app/companion/model/target_work/companion_target_activation.hpp"

namespace wayfern {

class CompanionTargetActivating {
 public:
  virtual ~CompanionTargetActivating() = default;
  // Returns once the target application is frontmost with the request's window as its main window.
  virtual boost::asio::awaitable<std::expected<void, CompanionTargetActivationFailure>> activateTarget(
      CompanionTargetActivationRequest request) = 0;
};

}  // namespace wayfern
