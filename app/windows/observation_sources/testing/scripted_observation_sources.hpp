#pragma once
// Scripted observation sources for tests of the window observation controller and its users: each
// `observe` call follows the next scripted step (fail, or wait until the test releases it) and otherwise
// hands out a fresh open stream that the test feeds and finishes.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern::testing {

class ScriptedWindowObservationSource final : public WindowObservationSource {
 public:
  explicit ScriptedWindowObservationSource(WindowEvidenceSource source) : source_(source) {}

  WindowEvidenceSource evidenceSource() const override { return source_; }

  boost::asio::awaitable<std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError>>
  observe(WindowIdentity identity) override {
    observedIdentities_.push_back(identity);
    std::optional<Step> step;
    if (!script_.empty()) {
      step.emplace(std::move(script_.front()));
      script_.pop_front();
    }
    if (step) {
      if (auto* failure = std::get_if<WindowObservationSourceError>(&*step))
        co_return std::unexpected(std::move(*failure));
      auto gate = std::get<std::shared_ptr<foundation::OneShot<bool>>>(*step);
      ++heldCalls_;
      co_await gate->wait();
      --heldCalls_;
    }
    auto stream = makeObservationStream<WindowObservationEvent>();
    streams_.push_back(stream);
    co_return stream;
  }

  // The next `observe` fails with `error`.
  void failNextObserve(WindowObservationSourceError error) { script_.emplace_back(std::move(error)); }
  // The next `observe` waits until `releaseHeldObserve`, then succeeds.
  void holdNextObserve() {
    auto gate = std::make_shared<foundation::OneShot<bool>>();
    script_.emplace_back(gate);
    heldGates_.push_back(std::move(gate));
  }
  void releaseHeldObserve() {
    if (heldGates_.empty()) return;
    heldGates_.front()->resume(true);
    heldGates_.pop_front();
  }

  int observeCallCount() const { return static_cast<int>(observedIdentities_.size()); }
  int heldCallCount() const { return heldCalls_; }
  const std::vector<WindowIdentity>& observedIdentities() const { return observedIdentities_; }
  // The streams handed out, oldest first; feed one with `yield`, end it with `finish`.
  const std::vector<ObservationStream<WindowObservationEvent>>& streams() const { return streams_; }
  const ObservationStream<WindowObservationEvent>& latestStream() const { return streams_.back(); }
  void send(WindowObservationEvent event) { latestStream()->yield(std::move(event)); }

 private:
  using Step = std::variant<WindowObservationSourceError, std::shared_ptr<foundation::OneShot<bool>>>;

  WindowEvidenceSource source_;
  std::deque<Step> script_;
  std::deque<std::shared_ptr<foundation::OneShot<bool>>> heldGates_;
  int heldCalls_ = 0;
  std::vector<WindowIdentity> observedIdentities_;
  std::vector<ObservationStream<WindowObservationEvent>> streams_;
};

// Its streams begin with `activated` for the frontmost application, as the workspace's source does.
class ScriptedApplicationActivationSource final : public ApplicationActivationSource {
 public:
  explicit ScriptedApplicationActivationSource(std::int32_t frontmostProcessID) : frontmost_(frontmostProcessID) {}

  std::expected<std::int32_t, ApplicationActivationFailure> frontmostApplicationProcessID() override {
    if (frontmost_ < 1) return std::unexpected(ApplicationActivationFailure::invalidProcessID{frontmost_});
    return frontmost_;
  }

  boost::asio::awaitable<std::expected<ObservationStream<ApplicationActivationEvent>, ApplicationActivationFailure>>
  observeActivations() override {
    ++observeCalls_;
    if (nextFailure_) co_return std::unexpected(*std::exchange(nextFailure_, std::nullopt));
    auto frontmost = frontmostApplicationProcessID();
    if (!frontmost) co_return std::unexpected(frontmost.error());
    auto stream = makeObservationStream<ApplicationActivationEvent>();
    stream->yield(ApplicationActivationEvent::activated{*frontmost, workspaceEvidence()});
    streams_.push_back(stream);
    co_return stream;
  }

  void failNextObserve(ApplicationActivationFailure failure) { nextFailure_ = std::move(failure); }
  void setFrontmost(std::int32_t processID) { frontmost_ = processID; }
  void activate(std::int32_t processID) {
    frontmost_ = processID;
    latestStream()->yield(ApplicationActivationEvent::activated{processID, workspaceEvidence()});
  }
  void terminate(std::int32_t processID) {
    latestStream()->yield(ApplicationActivationEvent::terminated{processID, workspaceEvidence()});
  }
  void fail(ApplicationActivationFailure failure) {
    latestStream()->yield(ApplicationActivationEvent::sourceFailed{std::move(failure)});
    latestStream()->finish();
  }

  int observeCallCount() const { return observeCalls_; }
  const ObservationStream<ApplicationActivationEvent>& latestStream() const { return streams_.back(); }

 private:
  static WindowEvidence workspaceEvidence() {
    return WindowEvidence::fresh(WindowEvidenceSource::workspace, WindowEvidenceReliability::authoritative,
                                 std::chrono::system_clock::now());
  }

  std::int32_t frontmost_;
  std::optional<ApplicationActivationFailure> nextFailure_;
  int observeCalls_ = 0;
  std::vector<ObservationStream<ApplicationActivationEvent>> streams_;
};

}  // namespace wayfern::testing
