#pragma once
// The desktop around the mascot's overlay, as the coordinator's tests set it: one 1920 x 1080 display
// managing every window, an on-screen window order the test arranges (or fails), and accessibility
// classifications of the windows in it. The occlusion check is counted, so a test can tell its cadence.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <optional>
#include <vector>

#include "app/companion/mascot_target_resolution/eligibility/mascot_owned_window_classification_source.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"

namespace wayfern::testing {

class SingleDisplayDesktop final : public DesktopTopologyProviding, public WindowManagedDisplayProviding {
 public:
  std::expected<DesktopTopology, DisplayTopologyError> currentTopology() override { return singleDisplayTopology(); }
  std::expected<std::uint32_t, WindowManagedDisplayFailure> managedDisplayID(WindowIdentity) override { return 1; }
};

class ArrangedWindowOrder final : public OnScreenWindowOrderingSource {
 public:
  // Front to back; frames in the bottom-left global space.
  void arrange(std::vector<std::pair<WindowIdentity, GeometryRect>> windows) {
    candidates_.clear();
    int index = 0;
    for (const auto& [identity, frame] : windows) {
      candidates_.push_back({identity, index++, {frame, WindowCoordinateSpace::appKitGlobalBottomLeft}, 0, true, 1});
    }
  }
  void failQueries(bool failing) { failing_ = failing; }
  // The next query waits until `releaseHeldQuery`, then answers what is arranged by then.
  void holdNextQuery() { heldGate_ = std::make_shared<foundation::OneShot<bool>>(); }
  void releaseHeldQuery() {
    if (auto gate = std::exchange(releasing_, nullptr)) gate->resume(true);
  }

  boost::asio::awaitable<std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>> queryOnScreenOrder(
      std::chrono::nanoseconds maximumAge, bool) override {
    ++queries_;
    maximumAges_.push_back(maximumAge);
    if (auto gate = std::exchange(heldGate_, nullptr)) {
      releasing_ = gate;
      co_await gate->wait();
    }
    if (failing_) co_return std::unexpected(OnScreenWindowOrderingFailure::queryUnavailable{});
    co_return OnScreenWindowOrderSnapshot{candidates_, evidenceOf(WindowEvidenceSource::windowServer)};
  }

  int queries() const { return queries_; }
  const std::vector<std::chrono::nanoseconds>& maximumAges() const { return maximumAges_; }

 private:
  std::vector<OnScreenWindowCandidate> candidates_;
  bool failing_ = false;
  std::shared_ptr<foundation::OneShot<bool>> heldGate_;
  std::shared_ptr<foundation::OneShot<bool>> releasing_;
  int queries_ = 0;
  std::vector<std::chrono::nanoseconds> maximumAges_;
};

// Every window is an ordinary one unless the test says otherwise.
class ArrangedOcclusionClassifications final : public WindowOcclusionClassificationSource {
 public:
  void classifyAs(WindowIdentity identity, WindowOcclusionClassification classification) {
    classifications_.insert_or_assign(identity, std::move(classification));
  }
  boost::asio::awaitable<WindowOcclusionClassification> classify(WindowIdentity identity) override {
    const auto found = classifications_.find(identity);
    co_return found == classifications_.end()
        ? WindowOcclusionClassification(WindowOcclusionClassification::ordinaryWindow{})
        : found->second;
  }

 private:
  std::unordered_map<WindowIdentity, WindowOcclusionClassification> classifications_;
};

// This application owns no window the tests arrange.
class NoOwnedWindows final : public MascotOwnedWindowClassificationSource {
 public:
  explicit NoOwnedWindows(std::int32_t processID) : processID_(processID) {}
  std::int32_t processID() const override { return processID_; }
  std::expected<std::optional<MascotOwnedAttachedSurfaceKind>, MascotOwnedWindowClassificationUnavailability> classify(
      WindowIdentity identity) override {
    return std::unexpected(MascotOwnedWindowClassificationUnavailability::windowNotRegistered{identity});
  }

 private:
  std::int32_t processID_;
};

}  // namespace wayfern::testing
