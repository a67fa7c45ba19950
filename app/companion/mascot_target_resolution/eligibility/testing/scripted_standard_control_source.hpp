#pragma once
// A standard-control classification source for tests: each window answers the outcome set for it
// (`controls` {close, minimize, zoom} unless set), at once, or only when the test releases it, or never.
// Every call is counted per window.
#include <chrono>
#include <unordered_map>
#include <memory>
#include <vector>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/shared_outcome.hpp"

namespace wayfern::testing {

class ScriptedStandardControlSource final : public WindowStandardControlClassificationSource {
 public:
  using Outcome = WindowStandardControlClassificationOutcome;

  boost::asio::awaitable<WindowStandardControlClassification> classify(WindowIdentity identity) override {
    ++calls_[identity];
    const auto gate = gates_.find(identity);
    if (gate != gates_.end()) {
      auto waiting = gate->second;
      co_await waiting->wait();
    }
    co_return WindowStandardControlClassification{identity, outcomeOf(identity), evidence()};
  }

  void setOutcome(WindowIdentity identity, Outcome outcome) { outcomes_.insert_or_assign(identity, std::move(outcome)); }
  // Calls for the window wait until `release` (calls made after it answer at once); never released, they
  // never answer.
  void hold(WindowIdentity identity) { gates_.insert_or_assign(identity, std::make_shared<Gate>()); }
  void release(WindowIdentity identity) {
    const auto gate = gates_.find(identity);
    if (gate == gates_.end()) return;
    gate->second->resolve(true);
    gates_.erase(gate);
  }

  int callCount(WindowIdentity identity) const {
    const auto count = calls_.find(identity);
    return count == calls_.end() ? 0 : count->second;
  }
  int totalCallCount() const {
    int total = 0;
    for (const auto& [identity, count] : calls_) total += count;
    return total;
  }

  static Outcome allControls() {
    return Outcome::controls{{WindowStandardControl::close, WindowStandardControl::minimize, WindowStandardControl::zoom}};
  }

 private:
  using Gate = foundation::SharedOutcome<bool>;

  Outcome outcomeOf(WindowIdentity identity) const {
    const auto outcome = outcomes_.find(identity);
    return outcome == outcomes_.end() ? allControls() : outcome->second;
  }
  static WindowEvidence evidence() {
    return WindowEvidence::fresh(WindowEvidenceSource::accessibility, WindowEvidenceReliability::authoritative,
                                 std::chrono::system_clock::now());
  }

  std::unordered_map<WindowIdentity, Outcome> outcomes_;
  std::unordered_map<WindowIdentity, std::shared_ptr<Gate>> gates_;
  std::unordered_map<WindowIdentity, int> calls_;
};

}  // namespace wayfern::testing
