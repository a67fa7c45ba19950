#include "app/computer_use/scan_scroll/executor/desktop_scan_scroll_executor.hpp"

namespace wayfern {

MacOSComputerDesktopScanScroll::MacOSComputerDesktopScanScroll(const boost::asio::any_io_executor& executor,
                                                               MacOSComputerDesktopScanScrollParts parts)
    : parts_(std::move(parts)),
      observerCapture_(parts_.capture),
      settlerCapture_(parts_.capture),
      observerSources_(sourceParts(observerCapture_)),
      settlerSources_(sourceParts(settlerCapture_)),
      startReads_(parts_.paths, parts_.revealScroller, parts_.capture.blocking) {
  executor_ = std::make_shared<MacOSComputerScanScrollExecutor>(executor, MacOSComputerScanScrollScanParts{
      .observer = {&observerSources_, &parts_.capture.clock},
      .settler = {MacOSComputerScanScrollPageObserver{&settlerSources_, &parts_.capture.clock}},
      .sources = &observerSources_,
      .pointerExecutor = parts_.pointer.get(),
      .startReads = &startReads_,
      .clock = &parts_.capture.clock,
      .blocking = &parts_.capture.blocking,
      .budget = &parts_.budget,
      .scrollScansRoot = parts_.artifactRoot / "ScrollScans",
      .isReleased = {},
  });
}

MacOSComputerDesktopScanScrollObservationParts MacOSComputerDesktopScanScroll::sourceParts(ComputerCaptureExecuting& capture) const {
  return {
      .client = parts_.client,
      .windows = parts_.capture.windows,
      .clock = parts_.capture.clock,
      .blocking = parts_.capture.blocking,
      .access = parts_.capture.access,
      .capture = capture,
      .recognizer = parts_.capture.recognizer,
      .readIdentity = parts_.capture.readIdentity,
      .treeReader = parts_.treeReader,
      .targetResolver = parts_.targetResolver,
  };
}

}  // namespace wayfern
