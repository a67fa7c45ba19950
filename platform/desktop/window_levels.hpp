#pragma once
// The window levels (layers) of the window-server records. X11 has no levels; the backend derives one
// from the EWMH window type and state:
//
//   normal and transient windows (dialogs that are not modal)      kNormalWindowLevel
//   _NET_WM_STATE_ABOVE                                            kFloatingWindowLevel
//   _NET_WM_WINDOW_TYPE_MENU (a menu torn off its menu bar)        kTornOffMenuWindowLevel
//   _NET_WM_STATE_MODAL                                            kModalPanelWindowLevel
//   _NET_WM_WINDOW_TYPE_UTILITY                                    kUtilityWindowLevel
//   _NET_WM_WINDOW_TYPE_DOCK                                       kDockWindowLevel
//   _NET_WM_WINDOW_TYPE_POPUP_MENU, _DROPDOWN_MENU, _COMBO, and
//   any other window that bypasses the window manager              kPopUpMenuWindowLevel
//   _NET_WM_WINDOW_TYPE_TOOLTIP                                    kHelpWindowLevel
//   _NET_WM_WINDOW_TYPE_DESKTOP                                    kDesktopWindowLevel (never listed)
//
// Floating windows and torn-off menus have levels of their own, so a window kept above the others is
// never taken for a menu.
#include <cstdint>

namespace platform {

inline constexpr std::int64_t kDesktopWindowLevel = -20;
inline constexpr std::int64_t kNormalWindowLevel = 0;
inline constexpr std::int64_t kFloatingWindowLevel = 3;
inline constexpr std::int64_t kTornOffMenuWindowLevel = 4;
inline constexpr std::int64_t kModalPanelWindowLevel = 8;
inline constexpr std::int64_t kUtilityWindowLevel = 19;
inline constexpr std::int64_t kDockWindowLevel = 20;
inline constexpr std::int64_t kPopUpMenuWindowLevel = 101;
inline constexpr std::int64_t kHelpWindowLevel = 200;

}  // namespace platform
