#pragma once
// The metrics of the scan the calling task belongs to. The executor binds them around one scan; every
// step awaited inside it finds them, and a step outside any scan finds none, so it neither records nor
// retries.
#include <memory>

#include "app/computer_use/scan_scroll/model/scan_scroll_metrics.hpp"
#include "foundation/concurrency/task_local.hpp"

namespace wayfern {

inline constexpr foundation::TaskLocal<std::shared_ptr<MacOSComputerScanScrollMetrics>> currentScanScrollMetrics;

}  // namespace wayfern
