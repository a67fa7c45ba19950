#pragma once
// The levels our own panels take over other applications' windows. X11 has no window levels: all three
// are override-redirect windows the panel stacks itself; the window type and state say which level it
// is, so that the level is read back from the X server like every other fact of the panel.
//
//   normal         directly above one given window     _NET_WM_WINDOW_TYPE_UTILITY, no _ABOVE    level 0
//   floating       above managed windows                _NET_WM_WINDOW_TYPE_UTILITY + _ABOVE      level 3
//   screenSaver    above full-screen windows too        _NET_WM_WINDOW_TYPE_NOTIFICATION + _ABOVE level 1000
//
// A normal panel is restacked against the window manager's frame of its window (the root's child that
// holds it), so it stays between that window and the ones above it. A window the window manager
// manages (not override-redirect) reads as the normal level too.
#include <cstdint>

#include "platform/desktop/window_levels.hpp"

namespace wayfern {

enum class OwnedPanelLevel { normal, floating, screenSaver };

inline constexpr std::int64_t kScreenSaverWindowLevel = 1000;

constexpr std::int64_t windowLevelRawValue(OwnedPanelLevel level) {
  switch (level) {
    case OwnedPanelLevel::normal:
      return platform::kNormalWindowLevel;
    case OwnedPanelLevel::floating:
      return platform::kFloatingWindowLevel;
    case OwnedPanelLevel::screenSaver:
      return kScreenSaverWindowLevel;
  }
  return platform::kNormalWindowLevel;
}

}  // namespace wayfern
