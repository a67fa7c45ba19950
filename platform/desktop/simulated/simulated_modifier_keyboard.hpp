#pragma once
// SimulatedModifierKeyboard: the session's modifier keys for scenario tests of the global shortcut. The
// test presses and releases keys, locks Caps Lock, and turns taps off as a system would; every change
// of the word reaches each enabled tap at once, on the thread that made it (the test's main context).
// It also scripts taps that cannot be made and taps that refuse to be enabled.
#include <cstddef>
#include <optional>
#include <set>

#include "platform/desktop/modifier_key_source.hpp"

namespace platform {

class SimulatedModifierKeyboard final : public ModifierKeySource {
 public:
  SimulatedModifierKeyboard();
  ~SimulatedModifierKeyboard() override;
  SimulatedModifierKeyboard(const SimulatedModifierKeyboard&) = delete;
  SimulatedModifierKeyboard& operator=(const SimulatedModifierKeyboard&) = delete;

  // --- scripting ---
  void press(ModifierKey key);
  void release(ModifierKey key);
  void setCapsLock(bool locked);
  // Every enabled tap becomes disabled and hears of it.
  void disableTaps(ModifierKeyTapEvent::Kind why = ModifierKeyTapEvent::Kind::disabledByTimeout);
  void failNextTap(ModifierKeyTapFailure failure);
  // While true, enabling a tap leaves it disabled.
  void setEnableRefused(bool refused);
  std::size_t liveTapCount() const;
  std::size_t enableCount() const { return enableCount_; }

  // --- ModifierKeySource ---
  std::uint64_t combinedFlags() override;
  std::expected<std::unique_ptr<ModifierKeyTap>, ModifierKeyTapFailure> createTap(ModifierKeyTapHandler handler) override;

 private:
  class Tap;
  void changed();

  std::multiset<ModifierKey> held_;
  bool capsLock_ = false;
  bool enableRefused_ = false;
  std::size_t enableCount_ = 0;
  std::optional<ModifierKeyTapFailure> nextTapFailure_;
  std::set<Tap*> taps_;
};

}  // namespace platform
