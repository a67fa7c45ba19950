#include "platform/desktop/simulated/simulated_modifier_keyboard.hpp"

#include <vector>

namespace platform {

class SimulatedModifierKeyboard::Tap final : public ModifierKeyTap {
 public:
  Tap(SimulatedModifierKeyboard& keyboard, ModifierKeyTapHandler handler)
      : keyboard_(keyboard), handler_(std::move(handler)) {
    keyboard_.taps_.insert(this);
  }
  ~Tap() override { keyboard_.taps_.erase(this); }

  bool enable() override {
    ++keyboard_.enableCount_;
    if (!keyboard_.enableRefused_) enabled_ = true;
    return enabled_;
  }
  bool isEnabled() const override { return enabled_; }

  void deliver(const ModifierKeyTapEvent& event) {
    if (!enabled_) return;
    if (event.kind != ModifierKeyTapEvent::Kind::flagsChanged) enabled_ = false;
    handler_(event);
  }

 private:
  SimulatedModifierKeyboard& keyboard_;
  ModifierKeyTapHandler handler_;
  bool enabled_ = false;
};

SimulatedModifierKeyboard::SimulatedModifierKeyboard() = default;
SimulatedModifierKeyboard::~SimulatedModifierKeyboard() = default;

void SimulatedModifierKeyboard::press(ModifierKey key) {
  held_.insert(key);
  changed();
}

void SimulatedModifierKeyboard::release(ModifierKey key) {
  if (auto found = held_.find(key); found != held_.end()) held_.erase(found);
  changed();
}

void SimulatedModifierKeyboard::setCapsLock(bool locked) {
  capsLock_ = locked;
  changed();
}

void SimulatedModifierKeyboard::disableTaps(ModifierKeyTapEvent::Kind why) {
  const std::vector<Tap*> taps(taps_.begin(), taps_.end());
  for (auto* tap : taps) {
    if (taps_.contains(tap)) tap->deliver({.kind = why, .flags = combinedFlags()});
  }
}

void SimulatedModifierKeyboard::failNextTap(ModifierKeyTapFailure failure) { nextTapFailure_ = failure; }
void SimulatedModifierKeyboard::setEnableRefused(bool refused) { enableRefused_ = refused; }
std::size_t SimulatedModifierKeyboard::liveTapCount() const { return taps_.size(); }

std::uint64_t SimulatedModifierKeyboard::combinedFlags() {
  std::uint64_t flags = capsLock_ ? modifier_flag::capsLock : 0;
  for (auto key : held_) flags |= modifierFlagsOf(key);
  return flags;
}

std::expected<std::unique_ptr<ModifierKeyTap>, ModifierKeyTapFailure> SimulatedModifierKeyboard::createTap(
    ModifierKeyTapHandler handler) {
  if (auto failure = std::exchange(nextTapFailure_, std::nullopt)) return std::unexpected(*failure);
  return std::make_unique<Tap>(*this, std::move(handler));
}

void SimulatedModifierKeyboard::changed() {
  // A handler may destroy taps (a stop), so each is checked again before it hears.
  const std::vector<Tap*> taps(taps_.begin(), taps_.end());
  const auto flags = combinedFlags();
  for (auto* tap : taps) {
    if (taps_.contains(tap)) tap->deliver({.kind = ModifierKeyTapEvent::Kind::flagsChanged, .flags = flags});
  }
}

}  // namespace platform
