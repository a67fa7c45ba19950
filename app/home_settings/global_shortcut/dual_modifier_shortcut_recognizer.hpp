#pragma once
// DualModifierShortcutRecognizer: whether a modifier flag word completes the shortcut's chord, the left
// and the right key of one modifier held together. One chord triggers at most once; a chord made while
// another modifier is held is used up without triggering; both keys must be released before the next
// chord counts. Caps Lock never blocks.
#include <cstdint>

#include "app/shared_values/wayfern_global_shortcut.hpp"

namespace wayfern {

struct DualModifierShortcutMasks {
  std::uint64_t leftKey = 0;
  std::uint64_t rightKey = 0;
  std::uint64_t blocking = 0;  // the other modifiers, which must not be held

  static DualModifierShortcutMasks of(WayfernGlobalShortcut shortcut);
};

class DualModifierShortcutRecognizer {
 public:
  // Waits for a full release when either key is already down.
  void prime(WayfernGlobalShortcut shortcut, std::uint64_t flags);
  // True when this word completes a chord that should trigger.
  bool process(WayfernGlobalShortcut shortcut, std::uint64_t flags);
  bool waitsForFullRelease() const { return waitsForFullRelease_; }

 private:
  bool waitsForFullRelease_ = false;
};

}  // namespace wayfern
