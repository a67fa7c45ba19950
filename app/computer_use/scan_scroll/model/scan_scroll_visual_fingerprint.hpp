#pragma once
// A scan region reduced to 64 × 256 grey samples: the same size for every region, so that comparing two
// pages and searching the shift between them costs the same however large the region is.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/image_codec/captured_image.hpp"
#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_search_vocabulary.hpp"

namespace wayfern {

struct MacOSComputerScanScrollVisualFingerprint {
  static constexpr int kColumns = 64;
  static constexpr int kRows = 256;
  static constexpr std::size_t kSampleCount = static_cast<std::size_t>(kColumns) * kRows;

  std::vector<std::uint8_t> samples;  // row-major, row 0 at the top of the region

  // The region (window-local points) of a capture whose target measures `captureSize` points, cut from
  // the decoded capture and scaled into the samples. Nothing when the sizes are not positive, the image
  // is not well formed or the region misses the image.
  static std::optional<MacOSComputerScanScrollVisualFingerprint> reduced(const CapturedImage& image,
                                                                         const ComputerWindowLocalBounds& region,
                                                                         double captureWidth, double captureHeight);

  std::uint8_t at(int row, int column) const { return samples[static_cast<std::size_t>(row) * kColumns + column]; }
  friend bool operator==(const MacOSComputerScanScrollVisualFingerprint&,
                         const MacOSComputerScanScrollVisualFingerprint&) = default;
};

// Mean absolute difference of the samples; infinity when the counts differ or are 0.
double distance(const MacOSComputerScanScrollVisualFingerprint& a, const MacOSComputerScanScrollVisualFingerprint& b);

// Whether the rows changed as a scroll changes them: a quarter or more of the sample rows that hold
// anything (samples more than a faint shade apart in either fingerprint) changed by more than a faint
// shade somewhere, and a twelfth of all rows at least. A scroll changes most rows that hold text, a
// row highlighted under the pointer or a caret only a few. False when the counts differ or are 0.
bool showsScrolledRows(const MacOSComputerScanScrollVisualFingerprint& a, const MacOSComputerScanScrollVisualFingerprint& b);

// How far the content moved up between the two fingerprints, in points of a region `regionHeight` high;
// nothing unless one shift of at least 3 rows matches textured rows clearly better than every shift more
// than 4 rows away from it.
std::optional<double> correlatedShift(const MacOSComputerScanScrollVisualFingerprint& previous,
                                      const MacOSComputerScanScrollVisualFingerprint& current, double regionHeight);

// Whether the band that stays visible after a step keeping `fraction` of the region is textured and
// unlike every other band of the region more than 4 rows away.
bool overlapBandIsDistinctive(ComputerSearchDirection direction, const MacOSComputerScanScrollVisualFingerprint& fingerprint,
                              double fraction);

}  // namespace wayfern
