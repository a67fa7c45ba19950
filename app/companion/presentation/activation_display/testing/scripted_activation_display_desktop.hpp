#pragma once
// A desktop for the activation display resolver: the on-screen window order and the topology it answers
// are set by the test, and so are their failures. An order query can be held until the test releases it,
// so that whatever happens while a resolution waits can be staged.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern::companion_activation_display_testing {

// Window-server frames are top-left: flipped about the primary display's height, 900.
constexpr double kPrimaryHeight = 900;

// The primary display (1) at (0, 0, 1440, 900) and a second one (2) to its right, (1440, 0, 1280, 1024).
inline DesktopTopology twoDisplayTopology() {
  return {{1, kPrimaryHeight},
          {wayfern::testing::display(1, {0, 0, 1440, 900}), wayfern::testing::display(2, {1440, 0, 1280, 1024})}};
}

// An eligible window: on the normal layer (0), on screen, opaque, at a top-left window-server frame.
inline OnScreenWindowCandidate windowAt(WindowIdentity identity, GeometryRect topLeftFrame) {
  OnScreenWindowCandidate candidate;
  candidate.identity = identity;
  candidate.frame = {topLeftFrame, WindowCoordinateSpace::windowServerGlobalTopLeft};
  candidate.isOnScreen = true;
  return candidate;
}

class ScriptedActivationDisplayDesktop final : public OnScreenWindowOrderingSource, public DesktopTopologyProviding {
 public:
  struct OrderQuery {
    std::chrono::nanoseconds maximumAge;
    bool requiresFreshQuery = false;
  };

  // The windows front to back; their order indexes are set from their places.
  void setWindows(std::vector<OnScreenWindowCandidate> windows, WindowEvidence evidence = orderEvidence()) {
    for (std::size_t index = 0; index < windows.size(); ++index) windows[index].orderIndex = static_cast<int>(index);
    order_ = OnScreenWindowOrderSnapshot{std::move(windows), evidence};
  }
  void failOrder(OnScreenWindowOrderingFailure failure) { order_ = std::unexpected(std::move(failure)); }
  void setTopology(std::expected<DesktopTopology, DisplayTopologyError> topology) { topology_ = std::move(topology); }

  // The next order query waits for `releaseHeldQuery`, then answers what the desktop shows at that time;
  // queries after it answer at once.
  void holdNextQuery() { nextHold_ = std::make_shared<foundation::OneShot<bool>>(); }
  bool isHoldingQuery() const { return holding_ != nullptr; }
  void releaseHeldQuery() {
    if (auto held = std::exchange(holding_, nullptr)) held->resume(true);
  }

  const std::vector<OrderQuery>& orderQueries() const { return orderQueries_; }
  int topologyReads() const { return topologyReads_; }

  // The evidence of every order the test sets without one of its own.
  static const WindowEvidence& orderEvidence() {
    static const WindowEvidence evidence = wayfern::testing::evidenceOf(WindowEvidenceSource::windowServer);
    return evidence;
  }

  boost::asio::awaitable<std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>> queryOnScreenOrder(
      std::chrono::nanoseconds maximumAge, bool requiresFreshQuery) override {
    orderQueries_.push_back({maximumAge, requiresFreshQuery});
    if (auto held = std::exchange(nextHold_, nullptr)) {
      holding_ = held;
      co_await held->wait();
    }
    co_return order_;
  }

  std::expected<DesktopTopology, DisplayTopologyError> currentTopology() override {
    ++topologyReads_;
    return topology_;
  }

 private:
  std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure> order_ =
      OnScreenWindowOrderSnapshot{{}, orderEvidence()};
  std::expected<DesktopTopology, DisplayTopologyError> topology_ = twoDisplayTopology();
  std::shared_ptr<foundation::OneShot<bool>> nextHold_;
  std::shared_ptr<foundation::OneShot<bool>> holding_;
  std::vector<OrderQuery> orderQueries_;
  int topologyReads_ = 0;
};

}  // namespace wayfern::companion_activation_display_testing
