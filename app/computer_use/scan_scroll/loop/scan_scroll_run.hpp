#pragma once
// The body of one admitted scan-scroll call: its time budget, artefact writer and text, the start
// positioning, the first page, the checks that make a continuation safe, the shortcut for a region
// already at its end, the page loop, and either the finished result or, when the loop or the finishing
// fails, the interruption record that says what was read and where it was kept.
#include <expected>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/scan_scroll/loop/scan_scroll_scan_parts.hpp"

namespace wayfern {

struct MacOSComputerScanScrollOutcome {
  ComputerScanScrollResult result;
  // The page a continuation resumes from: only after the scroll budget, the time or the boundary ended it.
  std::optional<MacOSComputerScanScrollPage> nextAnchor;
  std::optional<ComputerPointerPoint> confirmedScrollPoint;
};

boost::asio::awaitable<std::expected<MacOSComputerScanScrollOutcome, ComputerScanScrollFailure>> runScan(
    const MacOSComputerScanScrollScanParts& parts, const ComputerScanScrollRequest& request,
    std::optional<MacOSComputerScanScrollPage> anchor, std::optional<ComputerPointerPoint> initialScrollPoint,
    foundation::Uuid scanID);

}  // namespace wayfern
