#pragma once
// The scan-scroll executor as the desktop composes it: its observer and its settler each read through
// observation sources with a capture executor of their own, it scrolls through a pointer executor of
// its own, positions at start elements through the requested path reader and the reveal page scroller,
// and writes its artefacts below "ScrollScans" of the artefact root through the budget.
#include <filesystem>
#include <memory>

#include "app/computer_use/capture/macos_computer_capture_executor.hpp"
#include "app/computer_use/scan_scroll/executor/scan_scroll_executor.hpp"
#include "app/computer_use/scan_scroll/loop/scan_scroll_start_reads.hpp"
#include "app/computer_use/scan_scroll/observation/desktop_scan_scroll_observation_sources.hpp"

namespace wayfern {

struct MacOSComputerDesktopScanScrollParts {
  MacOSComputerCaptureExecutorParts capture;  // copied for each of the two capture executors
  platform::AccessibilityClient& client;
  MacOSComputerVisibleTreeReader treeReader;
  MacOSComputerSearchScrollTargetResolver targetResolver;
  const MacOSComputerRequestedPathReader& paths;
  const MacOSComputerObservedRevealPageScroller& revealScroller;
  std::unique_ptr<MacOSComputerPointerExecutor> pointer;  // this executor's own
  ComputerArtifactDiskBudgeting& budget;
  std::filesystem::path artifactRoot;  // the private root; the writer makes "ScrollScans" below it
};

class MacOSComputerDesktopScanScroll {
 public:
  // Everything `parts` refers to outlives this.
  MacOSComputerDesktopScanScroll(const boost::asio::any_io_executor& executor, MacOSComputerDesktopScanScrollParts parts);
  MacOSComputerDesktopScanScroll(const MacOSComputerDesktopScanScroll&) = delete;
  MacOSComputerDesktopScanScroll& operator=(const MacOSComputerDesktopScanScroll&) = delete;

  const std::shared_ptr<MacOSComputerScanScrollExecutor>& executor() const { return executor_; }

 private:
  MacOSComputerDesktopScanScrollObservationParts sourceParts(ComputerCaptureExecuting& capture) const;

  MacOSComputerDesktopScanScrollParts parts_;
  MacOSComputerCaptureExecutor observerCapture_;
  MacOSComputerCaptureExecutor settlerCapture_;
  MacOSComputerDesktopScanScrollObservationSources observerSources_;
  MacOSComputerDesktopScanScrollObservationSources settlerSources_;
  MacOSComputerDesktopScanScrollStartReads startReads_;
  std::shared_ptr<MacOSComputerScanScrollExecutor> executor_;
};

}  // namespace wayfern
