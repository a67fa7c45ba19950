#pragma once
// What one observation of a scan region reads, as one narrow interface: the window's record with its
// owner's process instance, the visible accessibility tree, the scroll target of an accessibility region,
// whether captures are allowed, one lossless window capture, text recognition of the cropped region and
// the scroll bars in it. Each call runs where its reads may block (the blocking executor) and resumes on
// the caller's executor, so the caller's task-local bindings (the scan's metrics) stay in force.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "platform/image_codec/captured_image.hpp"
#include "app/computer_use/input/process/process_instance_identity.hpp"
#include "app/computer_use/input/windows/exact_window_record.hpp"
#include "app/computer_use/inspect/visible_tree_reader.hpp"
#include "app/computer_use/page_scroll/scroll_position.hpp"
#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_capture.hpp"
#include "app/computer_use/request_model/computer_search_vocabulary.hpp"

namespace wayfern {

// The window as the server describes it now, with the process instance that owns it.
struct MacOSComputerScanScrollSurface {
  MacOSComputerExactWindowRecord record;
  MacOSComputerProcessInstanceIdentity identity;
  friend bool operator==(const MacOSComputerScanScrollSurface&, const MacOSComputerScanScrollSurface&) = default;
};

// Where an accessibility region lies in the window and how far it is scrolled.
struct MacOSComputerScanScrollTargetGeometry {
  ComputerWindowLocalBounds bounds;
  std::optional<MacOSComputerScrollPosition> position;
};

class MacOSComputerScanScrollObservationSources {
 public:
  virtual ~MacOSComputerScanScrollObservationSources() = default;

  // Nothing when the record or the owner's identity cannot be read.
  virtual boost::asio::awaitable<std::optional<MacOSComputerScanScrollSurface>> readSurface(std::uint32_t windowID) = 0;
  // The window's visible tree, scoped to `scope` when given, within the scan's time when one runs.
  virtual boost::asio::awaitable<InspectResult<MacOSComputerVisibleTree>> readVisibleTree(
      const MacOSComputerTargetWindow& window, const std::optional<ComputerAccessibilityElementID>& scope) = 0;
  virtual boost::asio::awaitable<InspectResult<MacOSComputerScanScrollTargetGeometry>> resolveScrollTarget(
      std::uint32_t windowID, const ComputerAccessibilityElementID& element, ComputerSearchDirection direction) = 0;
  // Asked without prompting anyone.
  virtual boost::asio::awaitable<bool> mayCaptureScreen() = 0;
  // One lossless PNG capture of the window, without text recognition.
  virtual boost::asio::awaitable<std::expected<ComputerCaptureExecution, ComputerCaptureFailure>> captureWindow(
      std::uint32_t windowID) = 0;
  // Lines with pixel bounds in `image`, top-left origin, in the recogniser's order.
  virtual boost::asio::awaitable<std::expected<std::vector<ComputerCaptureOCRText>, std::string>> recognizeText(
      const CapturedImage& image) = 0;
  // The parts of the enclosing scroll area's bars inside `region` (window-local); empty on any failure.
  virtual boost::asio::awaitable<std::vector<ComputerWindowLocalBounds>> readScrollBarFrames(
      std::uint32_t windowID, const ComputerWindowLocalBounds& region) = 0;
};

}  // namespace wayfern
