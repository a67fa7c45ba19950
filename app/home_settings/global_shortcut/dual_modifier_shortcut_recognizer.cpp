#include "app/home_settings/global_shortcut/dual_modifier_shortcut_recognizer.hpp"

#include "platform/desktop/modifier_key_source.hpp"

namespace wayfern {

DualModifierShortcutMasks DualModifierShortcutMasks::of(WayfernGlobalShortcut shortcut) {
  using namespace platform::modifier_flag;
  // Fn (0x800000) blocks where a keyboard reports it; these never do, but the word keeps its place.
  constexpr std::uint64_t fn = 0x800000;
  switch (shortcut) {
    case WayfernGlobalShortcut::doubleOption: return {leftOption, rightOption, shift | control | command | fn};
    case WayfernGlobalShortcut::doubleCommand: return {leftCommand, rightCommand, shift | control | option | fn};
    case WayfernGlobalShortcut::doubleShift: return {leftShift, rightShift, control | option | command | fn};
  }
  return {};
}

void DualModifierShortcutRecognizer::prime(WayfernGlobalShortcut shortcut, std::uint64_t flags) {
  const auto masks = DualModifierShortcutMasks::of(shortcut);
  waitsForFullRelease_ = (flags & (masks.leftKey | masks.rightKey)) != 0;
}

bool DualModifierShortcutRecognizer::process(WayfernGlobalShortcut shortcut, std::uint64_t flags) {
  const auto masks = DualModifierShortcutMasks::of(shortcut);
  const bool left = (flags & masks.leftKey) != 0;
  const bool right = (flags & masks.rightKey) != 0;
  if (waitsForFullRelease_) {
    if (!left && !right) waitsForFullRelease_ = false;
    return false;
  }
  if (left && right) {
    waitsForFullRelease_ = true;
    return (flags & masks.blocking) == 0;
  }
  return false;
}

}  // namespace wayfern
