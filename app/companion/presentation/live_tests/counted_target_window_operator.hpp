#pragma once
// The coordinator's target window operator wrapped to count its calls under way: the most moves of the
// target in flight at once, counted where the coordinator issues them rather than sampled on the server.
#include <algorithm>
#include <memory>

#include "app/companion/model/target_work/companion_target_window_operating.hpp"

namespace wayfern::companion_live_tests {

class CountedTargetWindowOperator : public CompanionTargetWindowOperating {
 public:
  explicit CountedTargetWindowOperator(std::shared_ptr<CompanionTargetWindowOperating> inner)
      : inner_(std::move(inner)) {}

  boost::asio::awaitable<
      std::expected<CompanionTargetWindowGeometryAcknowledgement, CompanionTargetWindowGeometryOperationFailure>>
  performGeometryOperation(CompanionTargetWindowGeometryOperation operation) override {
    ++calls_;
    mostInFlight_ = std::max(mostInFlight_, ++inFlight_);
    // Counted down however the call ends, cancellation included.
    struct Leaving {
      int& inFlight;
      ~Leaving() { --inFlight; }
    } leaving{inFlight_};
    co_return co_await inner_->performGeometryOperation(std::move(operation));
  }

  int calls() const { return calls_; }
  int mostInFlight() const { return mostInFlight_; }
  void resetCounts() {
    calls_ = 0;
    mostInFlight_ = inFlight_;
  }

 private:
  std::shared_ptr<CompanionTargetWindowOperating> inner_;
  int calls_ = 0;
  int inFlight_ = 0;
  int mostInFlight_ = 0;
};

}  // namespace wayfern::companion_live_tests
