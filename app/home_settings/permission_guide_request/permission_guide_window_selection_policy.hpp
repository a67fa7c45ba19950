#pragma once
// Picks the one settings window the guide panel attaches to among the window server's on-screen
// windows: an ordinary, visible, non-empty window of the settings process. Pure; any thread.
#include <cstdint>
#include <expected>
#include <span>

#include "app/home_settings/permission_guide_request/permission_guide_window_selection.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"

namespace wayfern {

struct PermissionGuideWindowSelectionPolicy {
  // The window-server layer of ordinary document windows.
  std::int64_t normalWindowLayer = 0;

  // With the desktop's own layer of ordinary windows, as the window list reports it.
  static PermissionGuideWindowSelectionPolicy forDesktopNormalWindowLevel();

  // `candidates` front to back, as the on-screen list gives them. A process ID of 0 or below fails
  // before the candidates are looked at.
  std::expected<PermissionGuideWindowSelection, PermissionGuideWindowSelectionFailure> select(
      std::int32_t processID, std::span<const OnScreenWindowCandidate> candidates) const;

  friend bool operator==(const PermissionGuideWindowSelectionPolicy&,
                         const PermissionGuideWindowSelectionPolicy&) = default;
};

}  // namespace wayfern
