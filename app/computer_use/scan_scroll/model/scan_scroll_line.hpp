#pragma once
// One text line of a scan region, read from the accessibility tree or by text recognition, with its
// frame in window-local points.
#include <optional>
#include <string>

#include "app/computer_use/request_model/computer_bounds.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct MacOSComputerScanScrollLine {
  std::string text;
  ComputerWindowLocalBounds frame;
  std::optional<double> confidence;  // recogniser confidence; absent for accessibility lines
  std::string source;                // "accessibility" or "ocr"
  bool contentUnit = false;          // a whole row, list item or cell of the accessibility tree
  bool associatedContentOutsideRegion = false;
  bool contentIncomplete = false;    // the element's children were not all read

  bool isRecognised() const { return source == "ocr"; }
  // {"text", "source", "bounds"} plus "textScope", the two flags and "confidence" only when they apply.
  foundation::Json jsonValue() const;
  friend bool operator==(const MacOSComputerScanScrollLine&, const MacOSComputerScanScrollLine&) = default;
};

// Two frames in one column: left edges within 8 points, or horizontal overlap of at least 0.8 of the
// wider width.
bool sharesColumn(const ComputerWindowLocalBounds& a, const ComputerWindowLocalBounds& b);

// Vertical midpoint of a frame.
inline double midY(const ComputerWindowLocalBounds& frame) { return frame.y + frame.height / 2; }

}  // namespace wayfern
