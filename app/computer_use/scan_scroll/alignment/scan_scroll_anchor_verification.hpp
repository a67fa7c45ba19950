#pragma once
// Whether a window still shows exactly the page a continuation stopped at: the anchor page's saved image
// reloaded by its digest, then checked in stages (same window, process, region and scroll position; the
// same pixels in every cell; the same located text), each failed check named in `reasons`.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// The saved page file's bytes, read as a bounded regular file of at most 64 MiB, only when their SHA-256
// equals the artifact's digest; nothing for a missing, oversized, non-regular or changed file.
std::optional<std::vector<std::uint8_t>> loadImage(const MacOSComputerScanScrollAnchorArtifact& artifact);

struct MacOSComputerScanScrollAnchorVerification {
  static constexpr std::size_t kMaximumImageBytes = 67'108'864;

  std::vector<std::string> reasons;  // failed checks in check order; empty when verified
  std::map<int, int> pairs;          // current line index → anchor line index
  foundation::JsonObject checks;
  std::string method;  // "targetIdentityGeometryAndPosition", "stationaryPixelsAndLocatedText" or "exactAccessibilityAnchor"

  // `anchor` carries its reloaded region image. Never fails: every problem is a false check.
  static MacOSComputerScanScrollAnchorVerification verify(const MacOSComputerScanScrollPage& anchor,
                                                          const MacOSComputerScanScrollPage& current);

  bool matched() const { return reasons.empty(); }
  // The checks with "matched", "reasons" and "method".
  foundation::Json jsonValue() const;
  friend bool operator==(const MacOSComputerScanScrollAnchorVerification&, const MacOSComputerScanScrollAnchorVerification&) = default;
};

}  // namespace wayfern
