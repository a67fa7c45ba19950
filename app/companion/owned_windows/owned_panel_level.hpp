#pragma once
// The levels our own panels take over other applications' windows. X11 has no window levels: both are
// override-redirect windows the panel keeps raised; the window type says which level it is, so that
// the level is read back from the X server like every other fact of the panel.
//
//   floating       above managed windows          _NET_WM_WINDOW_TYPE_UTILITY       level 3
//   screenSaver    above full-screen windows too  _NET_WM_WINDOW_TYPE_NOTIFICATION  level 1000
//
// A window the window manager manages (not override-redirect) reads as the normal level, 0.
#include <cstdint>

#include "platform/desktop/window_levels.hpp"

namespace wayfern {

enum class OwnedPanelLevel { floating, screenSaver };

inline constexpr std::int64_t kScreenSaverWindowLevel = 1000;

constexpr std::int64_t windowLevelRawValue(OwnedPanelLevel level) {
  return level == OwnedPanelLevel::floating ? platform::kFloatingWindowLevel : kScreenSaverWindowLevel;
}

}  // namespace wayfern
