#pragma once
// What every stage of one scan works with: the executor's observer and settler, the reads behind them
// (the window's record and the accessibility region's scroll target, checked again before each scroll),
// the pointer executor that scrolls, the start element's reads, the clock, the blocking executor for
// file writes and input, the artefact budget and its "ScrollScans" folder, and whether the executor has
// released the running scan's scope. Everything here outlives the scan.
#include <filesystem>
#include <functional>

#include "app/computer_use/native_service/computer_artifact_disk_budget.hpp"
#include "app/computer_use/pointer_input/pointer_executor.hpp"
#include "app/computer_use/scan_scroll/observation/scan_scroll_observation_sources.hpp"
#include "app/computer_use/scan_scroll/observation/scan_scroll_page_observer.hpp"
#include "app/computer_use/scan_scroll/observation/scan_scroll_settler.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class MacOSComputerScanScrollStartReads;

struct MacOSComputerScanScrollScanParts {
  MacOSComputerScanScrollPageObserver observer;
  MacOSComputerScanScrollSettler settler;
  MacOSComputerScanScrollObservationSources* sources = nullptr;  // the observer's
  const MacOSComputerPointerExecutor* pointerExecutor = nullptr;
  MacOSComputerScanScrollStartReads* startReads = nullptr;
  foundation::Clock* clock = nullptr;
  foundation::BlockingExecutor* blocking = nullptr;
  ComputerArtifactDiskBudgeting* budget = nullptr;
  std::filesystem::path scrollScansRoot;
  // True once the scope that started the scan was released; read on the executor's strand.
  std::function<bool(const foundation::Uuid&)> isReleased;
};

}  // namespace wayfern
