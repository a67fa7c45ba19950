#pragma once
// Before the first page of a scan that names a start element: the element read again, proven to be the
// one the caller saw and to lie inside the region, and page-scrolled into view when hidden, as often as
// the scroll budget allows. Every way it cannot reach the element is an interruption that asks the
// caller to decide.
#include <cstdint>
#include <expected>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/scan_scroll/loop/scan_scroll_scan_parts.hpp"

namespace wayfern {

struct MacOSComputerScanScrollStartPosition {
  std::int64_t positioningScrolls = 0;
  std::optional<foundation::Json> startEvidence;
};

// Nothing read without a start element or for a pointer region. The element references are the ones
// the native service bound for the call (the region's outer, the start element's inner).
boost::asio::awaitable<std::expected<MacOSComputerScanScrollStartPosition, ComputerScanScrollFailure>> positionAtStart(
    const MacOSComputerScanScrollScanParts& parts, const ComputerScanScrollRequest& request,
    foundation::Clock::TimePoint deadline, foundation::Uuid scanID);

}  // namespace wayfern
