#pragma once
// The focused-window and pointer-interaction sources for the coordinator's tests: each subscription
// hands out a stream of its own that the test feeds (or finishes); subscriptions and one-shot reads
// answer, fail or wait as scripted. The frontmost-application source is the window model's scripted one.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/companion/presentation/testing/scripted_replies.hpp"
#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"

namespace wayfern::companion_presentation_testing {

class ScriptedFocusedWindowSource final : public FocusedWindowDiscoverySource {
 public:
  using Subscription = std::expected<ObservationStream<FocusedWindowDiscoveryEvent>, FocusedWindowDiscoveryFailure>;
  using Reading = std::expected<FocusedWindowDiscoveryEvent, FocusedWindowDiscoveryFailure>;

  boost::asio::awaitable<Subscription> observeFocusedWindow(std::int32_t processID) override {
    observedProcesses.push_back(processID);
    auto stream = makeObservationStream<FocusedWindowDiscoveryEvent>();
    Subscription subscription = co_await subscriptions.reply(stream);
    if (subscription) streams.push_back(*subscription);
    co_return subscription;
  }
  // By default the window set with `focus`, or `unavailable` without one.
  boost::asio::awaitable<Reading> readFocusedWindow(std::int32_t processID) override {
    readProcesses.push_back(processID);
    co_return co_await readings.reply(current(processID));
  }

  void focus(WindowIdentity identity) { focused = identity; }
  // The newest subscription's stream.
  const ObservationStream<FocusedWindowDiscoveryEvent>& latestStream() const { return streams.back(); }
  void send(FocusedWindowDiscoveryEvent event) const { latestStream()->yield(std::move(event)); }

  ScriptedReplies<Subscription> subscriptions;
  ScriptedReplies<Reading> readings;
  std::vector<std::int32_t> observedProcesses;
  std::vector<std::int32_t> readProcesses;
  std::vector<ObservationStream<FocusedWindowDiscoveryEvent>> streams;
  std::optional<WindowIdentity> focused;

 private:
  FocusedWindowDiscoveryEvent current(std::int32_t processID) const {
    const WindowEvidence evidence = testing::evidenceOf(WindowEvidenceSource::accessibility);
    if (focused && focused->processID == processID) return FocusedWindowDiscoveryEvent::focused{*focused, evidence};
    return FocusedWindowDiscoveryEvent::unavailable{processID, FocusedWindowAvailabilityReason::noFocusedWindow{},
                                                    evidence};
  }
};

class ScriptedPointerInteractionSource final : public PrimaryPointerInteractionSource {
 public:
  using Subscription =
      std::expected<ObservationStream<PrimaryPointerInteractionEvent>, PrimaryPointerInteractionFailure>;

  Subscription observeInteractions() override {
    auto stream = makeObservationStream<PrimaryPointerInteractionEvent>(foundation::StreamBuffering::newestOnly());
    Subscription subscription = subscriptions.replyNow(stream);
    if (subscription) streams.push_back(*subscription);
    return subscription;
  }

  const ObservationStream<PrimaryPointerInteractionEvent>& latestStream() const { return streams.back(); }
  void press(PrimaryPointerInteractionPhase phase, AppKitGlobalPoint location) const {
    latestStream()->yield({phase, location, testing::evidenceOf(WindowEvidenceSource::systemNotification)});
  }

  ScriptedReplies<Subscription> subscriptions;
  std::vector<ObservationStream<PrimaryPointerInteractionEvent>> streams;
};

}  // namespace wayfern::companion_presentation_testing
