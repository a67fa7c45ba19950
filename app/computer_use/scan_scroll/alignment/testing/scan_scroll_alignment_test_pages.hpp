#pragma once
// Synthetic scan regions for the alignment tests: a tall document of text-like rows drawn into pixels,
// and pages that show a window of it at a known offset, as a capture would (one pixel per point), with
// their PNG, visual fingerprint and located lines.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/computer_use/image_encoding/captured_image_encoding.hpp"
#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"

namespace wayfern::testing {

inline constexpr std::uint32_t kAlignmentRowPitch = 30;

// A white document of `height` rows; every 30 rows a line of dark glyph-like marks, each line's marks
// drawn from `lineSeed(line)` (equal seeds draw identical lines).
inline CapturedImage alignmentDocument(std::uint32_t width, std::uint32_t height,
                                       const std::function<std::uint32_t(std::uint32_t)>& lineSeed) {
  CapturedImage image{width, height, static_cast<std::size_t>(width) * 4, CapturedImagePixelLayout::rgba, {}};
  image.bytes.assign(image.bytesPerRow * height, 255);
  for (std::uint32_t line = 0; line * kAlignmentRowPitch < height; ++line) {
    std::mt19937 random(lineSeed(line));
    const std::uint32_t top = line * kAlignmentRowPitch + 8;
    for (std::uint32_t x = 12; x + 10 < width;) {
      const std::uint32_t glyphWidth = 3 + random() % 7;
      const std::uint32_t glyphHeight = 6 + random() % 9;
      const auto shade = static_cast<std::uint8_t>(random() % 120);
      for (std::uint32_t y = top + (14 - glyphHeight); y < top + 14 && y < height; ++y) {
        for (std::uint32_t column = x; column < x + glyphWidth && column < width; ++column) {
          auto* pixel = image.bytes.data() + y * image.bytesPerRow + column * 4;
          pixel[0] = shade, pixel[1] = static_cast<std::uint8_t>(shade / 2), pixel[2] = static_cast<std::uint8_t>(255 - shade);
        }
      }
      x += glyphWidth + 2 + random() % 5 + (random() % 6 == 0 ? 10 : 0);
    }
  }
  return image;
}

inline CapturedImage distinctLinesDocument(std::uint32_t width = 400, std::uint32_t height = 2400) {
  return alignmentDocument(width, height, [](std::uint32_t line) { return line + 1; });
}

inline CapturedImage repeatedLinesDocument(std::uint32_t width = 400, std::uint32_t height = 2400) {
  return alignmentDocument(width, height, [](std::uint32_t) { return 7u; });
}

// Rows [top, top + height) of the image.
inline CapturedImage imageRows(const CapturedImage& image, std::uint32_t top, std::uint32_t height) {
  CapturedImage rows{image.width, height, image.bytesPerRow, image.layout, {}};
  const auto first = image.bytes.begin() + static_cast<std::ptrdiff_t>(top * image.bytesPerRow);
  rows.bytes.assign(first, first + static_cast<std::ptrdiff_t>(height * image.bytesPerRow));
  return rows;
}

inline std::vector<std::uint8_t> pngOf(const CapturedImage& image) {
  return encodeCapturedImage(image, 7, ComputerCaptureImageFormat::png).value();
}

// A page of window 7 of process 42 over the region (0, 0, width, height) showing `pixels`, with the
// fingerprint the observer would make.
inline MacOSComputerScanScrollPage imagePage(const CapturedImage& pixels, std::vector<MacOSComputerScanScrollLine> lines = {}) {
  auto page = scanPage(std::move(lines), pixels.height);
  page.bounds.width = pixels.width;
  page.regionPNG = pngOf(pixels);
  const ComputerWindowLocalBounds whole{0, 0, static_cast<double>(pixels.width), static_cast<double>(pixels.height)};
  page.visualFingerprint = MacOSComputerScanScrollVisualFingerprint::reduced(pixels, whole, whole.width, whole.height);
  return page;
}

// The recognised lines of document lines [first, last) as a page showing the document from `offset` sees
// them; `text(line)` names each line.
inline std::vector<MacOSComputerScanScrollLine> documentLines(std::uint32_t first, std::uint32_t last, double offset,
                                                              const std::function<std::string(std::uint32_t)>& text,
                                                              double confidence = 0.95) {
  std::vector<MacOSComputerScanScrollLine> lines;
  for (std::uint32_t line = first; line < last; ++line) {
    lines.push_back(recognisedLine(text(line), 10, line * kAlignmentRowPitch + 6 - offset, confidence, 360, 18));
  }
  return lines;
}

}  // namespace wayfern::testing
