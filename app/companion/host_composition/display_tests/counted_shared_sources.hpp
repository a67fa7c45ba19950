#pragma once
// For the host composition's display tests: the application's shared sources as the tests hand them to
// the composition, each forwarding to the real source and counting who uses it.
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"

namespace wayfern::companion_host_composition_tests {

// The application's focused-window source, counting who subscribes to it.
class SubscribedFocusedWindows final : public FocusedWindowDiscoverySource {
 public:
  explicit SubscribedFocusedWindows(std::shared_ptr<FocusedWindowDiscoverySource> real) : real_(std::move(real)) {}
  boost::asio::awaitable<std::expected<ObservationStream<FocusedWindowDiscoveryEvent>, FocusedWindowDiscoveryFailure>>
  observeFocusedWindow(std::int32_t processID) override {
    subscribedProcesses.push_back(processID);
    return real_->observeFocusedWindow(processID);
  }
  boost::asio::awaitable<std::expected<FocusedWindowDiscoveryEvent, FocusedWindowDiscoveryFailure>> readFocusedWindow(
      std::int32_t processID) override {
    return real_->readFocusedWindow(processID);
  }
  std::vector<std::int32_t> subscribedProcesses;

 private:
  std::shared_ptr<FocusedWindowDiscoverySource> real_;
};

// The application's pointer source, counting its subscriptions.
class SubscribedPointer final : public PrimaryPointerInteractionSource {
 public:
  explicit SubscribedPointer(std::shared_ptr<PrimaryPointerInteractionSource> real) : real_(std::move(real)) {}
  std::expected<ObservationStream<PrimaryPointerInteractionEvent>, PrimaryPointerInteractionFailure>
  observeInteractions() override {
    ++subscriptions;
    return real_->observeInteractions();
  }
  int subscriptions = 0;

 private:
  std::shared_ptr<PrimaryPointerInteractionSource> real_;
};

// The application's observation factory, counting the controllers asked of it and keeping sight of those
// it made; with `refusal` set it refuses every window as a factory that checks its sources per window would.
class CountedObservationFactory final : public WindowObservationControllerCreating {
 public:
  explicit CountedObservationFactory(std::shared_ptr<WindowObservationControllerCreating> real)
      : real_(std::move(real)) {}
  std::shared_ptr<WindowObservationController> makeController(WindowIdentity identity) override {
    return real_->makeController(identity);
  }
  std::expected<std::shared_ptr<WindowObservationController>, WindowObservationControllerCreationFailure>
  createController(WindowIdentity identity) override {
    ++requests;
    if (refusal) return std::unexpected(*refusal);
    auto controller = real_->createController(identity);
    if (controller) made.push_back(*controller);
    return controller;
  }
  // Whether every controller it made is gone, none of them started.
  bool madeNoneThatLives() const {
    for (const auto& controller : made) {
      if (!controller.expired()) return false;
    }
    return true;
  }
  std::optional<WindowObservationControllerCreationFailure> refusal;
  int requests = 0;
  std::vector<std::weak_ptr<WindowObservationController>> made;

 private:
  std::shared_ptr<WindowObservationControllerCreating> real_;
};

}  // namespace wayfern::companion_host_composition_tests
