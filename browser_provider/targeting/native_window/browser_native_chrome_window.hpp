#pragma once
// The turn's source window proven to be an ordinary top-level window of an accepted Chrome: its
// process passes the identity policy of its distribution (chrome_identity_policy.hpp), the window list
// shows the window owned by that process (as the X server knows the owner) on the normal layer, and the
// other windows of the process tell whether geometry alone singles the window out. One window-list
// snapshot per call; nothing is cached.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/targeting/turn_source/browser_companion_turn_source.hpp"
#include "foundation/text/case_name.hpp"
#include "platform/desktop/desktop_geometry.hpp"
#include "platform/desktop/record_value.hpp"

namespace browser_provider {

// The raw values are the case names; callers report them as reason codes.
FOUNDATION_NAMED_ENUM(BrowserNativeChromeWindowFailure, sourceWindowUnavailable, sourceWindowOwnerMismatch,
                      sourceWindowLayerUnavailable, sourceWindowLayerUnsupported, sourceWindowGeometryInvalid,
                      sourceWindowContentMappingAmbiguous, sourceChromeSignatureInvalid);

// The policy name under which a process was accepted as Chrome, or sourceChromeSignatureInvalid.
using BrowserChromeIdentityVerifier = std::function<std::expected<std::string, BrowserNativeChromeWindowFailure>(
    std::int32_t processID, std::string_view bundleIdentifier)>;
// The whole window list, on screen or not (WindowInventoryQueries::copyWindowListDescriptions without
// titles); nothing when no list could be had.
using BrowserWindowListSnapshot = std::function<std::optional<platform::RecordValue>()>;

struct BrowserNativeChromeWindow {
  platform::DesktopRect bounds;  // as the window list gives it
  // The window's own geometry, the shadow of a frame it draws itself included: what the browser reports
  // as the window's bounds, so the one to compare with its windows. `bounds` where it declares no shadow.
  platform::DesktopRect browserBounds;
  std::string chromeIdentityPolicy;
  // Another normal-layer window of the process lies within 2 points on x, y, width and height.
  bool requiresContentMatch = false;
  // The tab URL the source's evidence vouches is unique to this window.
  std::optional<std::string> uniqueURL;

  // The identity first (a process that is no accepted Chrome fails before the list is read), then the
  // window in one snapshot of the list.
  static std::expected<BrowserNativeChromeWindow, BrowserNativeChromeWindowFailure> resolve(
      const BrowserCompanionTurnSource& source, const BrowserChromeIdentityVerifier& verifyIdentity,
      const BrowserWindowListSnapshot& windowList);

  friend bool operator==(const BrowserNativeChromeWindow&, const BrowserNativeChromeWindow&) = default;
};

// "812:0.0:25.0:1512.0:920.0;815:1.0:25.0:1512.0:920.0": each window of a geometry group, by window number,
// with its x, y, width and height in the shortest form that reads back (integral values keep ".0").
struct BrowserGeometryGroupMember {
  std::uint32_t windowNumber = 0;
  platform::DesktopRect bounds;
};
std::string geometryGroupText(std::vector<BrowserGeometryGroupMember> members);

}  // namespace browser_provider
