#pragma once
// Lines, pages and fingerprints the scan-scroll model tests build their cases from.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"

namespace wayfern::testing {

inline MacOSComputerScanScrollLine accessibilityLine(std::string text, double x, double y, double width = 200,
                                                     double height = 20) {
  MacOSComputerScanScrollLine line;
  line.text = std::move(text);
  line.frame = {x, y, width, height};
  line.source = "accessibility";
  return line;
}

inline MacOSComputerScanScrollLine recognisedLine(std::string text, double x, double y, double confidence,
                                                  double width = 200, double height = 20) {
  auto line = accessibilityLine(std::move(text), x, y, width, height);
  line.source = "ocr";
  line.confidence = confidence;
  return line;
}

// A page of window 7 of process 42 over the region (0, 0, 400, height).
inline MacOSComputerScanScrollPage scanPage(std::vector<MacOSComputerScanScrollLine> lines, double height = 600) {
  MacOSComputerScanScrollPage page;
  page.locatedLines = std::move(lines);
  page.windowFrame = {100, 100, 800, 900};
  page.identity.windowID = 7;
  page.identity.process = {42, 1000, 500};
  page.bounds = {0, 0, 400, height};
  return page;
}

// Samples that differ from row to row and column to column, the same for the same seed.
inline MacOSComputerScanScrollVisualFingerprint texturedFingerprint(std::uint32_t seed) {
  MacOSComputerScanScrollVisualFingerprint fingerprint;
  fingerprint.samples.resize(MacOSComputerScanScrollVisualFingerprint::kSampleCount);
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& sample : fingerprint.samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<std::uint8_t>(state >> 24);
  }
  return fingerprint;
}

inline MacOSComputerScanScrollVisualFingerprint uniformFingerprint(std::uint8_t value) {
  MacOSComputerScanScrollVisualFingerprint fingerprint;
  fingerprint.samples.assign(MacOSComputerScanScrollVisualFingerprint::kSampleCount, value);
  return fingerprint;
}

}  // namespace wayfern::testing
