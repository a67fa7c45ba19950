#pragma once
// Per-process event taps as a system that has them would run them, for tests of menu protection: an
// event posted to a process passes its enabled taps in the order they were created until one swallows
// it; the system can disable a tap, and creating one can be made to fail.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/computer_use/input/menu_protection/menu_event_tap.hpp"

namespace wayfern::testing {

class SimulatedMenuEventTaps final : public MacOSComputerMenuEventTapSource {
 public:
  std::expected<std::unique_ptr<MacOSComputerMenuEventTapPort>, MacOSComputerMenuEventTapFailure> createTap(
      std::int32_t processID, std::uint64_t eventMask, MacOSComputerMenuTapCallback callback) override {
    if (nextFailure) {
      const auto failure = *nextFailure;
      nextFailure.reset();
      return std::unexpected(failure);
    }
    auto tap = std::make_shared<Tap>(Tap{processID, eventMask, std::move(callback)});
    taps_.push_back(tap);
    return std::make_unique<Port>(tap);
  }

  // True when a tap of the process swallowed the event.
  bool post(std::int32_t processID, const MacOSComputerMenuTappedEvent& event) {
    for (const auto& tap : liveTaps(processID)) {
      if (event.type < 64 && (tap->mask & (1ull << event.type)) == 0) continue;
      if (tap->callback(event)) return true;
    }
    return false;
  }
  // The system disables the process's taps and tells them so.
  void disableTaps(std::int32_t processID) {
    for (const auto& tap : liveTaps(processID)) {
      tap->enabled = false;
      tap->callback({menu_tap_event::tapDisabledByTimeout, std::nullopt});
    }
  }
  std::size_t liveTapCount(std::int32_t processID) const { return liveTaps(processID).size(); }

  std::optional<MacOSComputerMenuEventTapFailure> nextFailure;

 private:
  struct Tap {
    std::int32_t processID;
    std::uint64_t mask;
    MacOSComputerMenuTapCallback callback;
    bool enabled = true;
    bool removed = false;
  };
  class Port final : public MacOSComputerMenuEventTapPort {
   public:
    explicit Port(std::shared_ptr<Tap> tap) : tap_(std::move(tap)) {}
    ~Port() override { tap_->removed = true; }
    bool isEnabled() const override { return tap_->enabled; }
    void disable() override { tap_->enabled = false; }

   private:
    std::shared_ptr<Tap> tap_;
  };
  std::vector<std::shared_ptr<Tap>> liveTaps(std::int32_t processID) const {
    std::vector<std::shared_ptr<Tap>> live;
    for (const auto& tap : taps_) {
      if (tap->processID == processID && !tap->removed && tap->enabled) live.push_back(tap);
    }
    return live;
  }
  std::vector<std::shared_ptr<Tap>> taps_;
};

}  // namespace wayfern::testing
