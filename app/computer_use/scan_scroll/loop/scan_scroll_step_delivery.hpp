#pragma once
// One scroll of a scan: the window and region checked to be the ones the previous page showed (so a
// scroll never lands on a window that replaced it), then one wheel action at `point` through the
// pointer executor. A pointer region scrolls with its own delivery; an accessibility region always in
// the background. Inside a scan the time goes to "scrollMs", whatever the outcome.
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/scan_scroll/loop/scan_scroll_scan_parts.hpp"

namespace wayfern {

// `capture(surfaceChanged)` when the window or region differs (nothing sent), `inspection` when the
// accessibility scroll target cannot be resolved, `pointer` when delivery fails.
boost::asio::awaitable<std::expected<void, ComputerScanScrollFailure>> deliverScroll(
    const MacOSComputerScanScrollScanParts& parts, const ComputerScanScrollRequest& request,
    const MacOSComputerScanScrollPage& page, double distance, ComputerPointerPoint point);

// The single scroll action as the pointer executor takes it.
ComputerPointerRequest scanScrollPointerRequest(const ComputerScanScrollRequest& request, double distance,
                                                ComputerPointerPoint point);

}  // namespace wayfern
