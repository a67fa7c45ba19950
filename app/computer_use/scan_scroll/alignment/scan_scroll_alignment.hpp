#pragma once
// How far the content of a scan region moved between two consecutive pages, and how that was proven:
// candidates from the located text, an image registration and the visual fingerprints, each accepted
// only where the page images agree with it pixel by pixel (whole overlap, interior band, stable seam, or
// a band where only part of the region moved). A pure computation on two page records.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "app/computer_use/scan_scroll/alignment/image_registration.hpp"
#include "app/computer_use/scan_scroll/alignment/scan_scroll_raster.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

class MacOSComputerScanScrollMetrics;

// What an alignment reads besides the two pages: the registration (ours when none is given), the scan's
// metrics ("registrationMs" is recorded there when given) and the calling task's cancellation.
struct MacOSComputerScanScrollAlignmentEnvironment {
  const ImageRegistration* registration = nullptr;
  MacOSComputerScanScrollMetrics* metrics = nullptr;
  std::function<bool()> isCancelled;
};

struct MacOSComputerScanScrollAlignment {
  using Raster = MacOSComputerScanScrollRaster;

  // Translations are in window-local points, positive when the content moved up (scrolled down).
  std::optional<double> displacementTranslation;  // proven on an interior or local-motion band
  std::optional<double> verifiedSeamY;            // from the current region's top to a pixel-identical row
  std::optional<double> textTranslation;          // for the current page's text
  std::optional<double> visualTranslation;        // pixel-verified
  bool visualApplicable = false;                  // either page carries a region image
  std::string method;
  std::optional<std::string> reason;
  std::optional<double> nativeTranslation;        // the registration's candidate
  std::optional<double> pixelError;               // whole overlap at the accepted shift
  std::optional<double> changedFraction;
  std::map<int, int> verifiedLinePairs;           // current line index → previous line index
  foundation::JsonObject diagnostics;

  // Never fails: every outcome is a record. `allowsLocalMotion` is false only for the nested alignment
  // of the band where a part of the region moved.
  static MacOSComputerScanScrollAlignment align(const MacOSComputerScanScrollPage& previous,
                                                const MacOSComputerScanScrollPage& current,
                                                ComputerSearchDirection direction, bool allowsLocalMotion,
                                                const MacOSComputerScanScrollAlignmentEnvironment& environment = {});

  // {"method", "visualRegistrationStatus", then whichever of the translations, scores, "reason",
  // "diagnostics" and "pixelVerifiedLinePairs" are present}.
  foundation::Json jsonValue() const;
  friend bool operator==(const MacOSComputerScanScrollAlignment&, const MacOSComputerScanScrollAlignment&) = default;
};

}  // namespace wayfern
