#include "app/computer_use/text_recognition/recognized_text_lines.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace wayfern {

namespace {

double roundedTo(double value, double scale) { return std::round(value * scale) / scale; }

}  // namespace

std::vector<ComputerCaptureOCRText> recognizedTextRecords(std::span<const platform::TextObservation> observations,
                                                          std::uint32_t imageWidth, std::uint32_t imageHeight) {
  const double width = imageWidth;
  const double height = imageHeight;
  std::vector<ComputerCaptureOCRText> records;
  records.reserve(observations.size());
  for (const auto& observation : observations) {
    if (observation.candidates.empty() || observation.candidates.front().text.empty()) continue;
    const auto& best = observation.candidates.front();
    const auto& box = observation.box;
    records.push_back({best.text,
                       {roundedTo(box.minX * width, 100), roundedTo((1 - box.maxY()) * height, 100),
                        roundedTo(box.width * width, 100), roundedTo(box.height * height, 100)},
                       roundedTo(static_cast<double>(best.confidence), 10000)});
  }
  return records;
}

std::vector<ComputerCaptureOCRText> orderRecognizedTextLines(std::vector<ComputerCaptureOCRText> lines) {
  std::vector<std::size_t> order(lines.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lines[a].bounds.y < lines[b].bounds.y; });
  std::vector<ComputerCaptureOCRText> ordered;
  ordered.reserve(lines.size());
  for (std::size_t rowStart = 0; rowStart < order.size();) {
    const double reference = lines[order[rowStart]].bounds.y;
    std::size_t rowEnd = rowStart + 1;
    while (rowEnd < order.size() && lines[order[rowEnd]].bounds.y - reference <= kRecognizedTextRowTolerance) ++rowEnd;
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(rowStart), order.begin() + static_cast<std::ptrdiff_t>(rowEnd),
              [&](std::size_t a, std::size_t b) {
                const auto& left = lines[a].bounds;
                const auto& right = lines[b].bounds;
                if (left.x != right.x) return left.x < right.x;
                if (left.y != right.y) return left.y < right.y;
                return a < b;
              });
    for (auto index = rowStart; index < rowEnd; ++index) ordered.push_back(std::move(lines[order[index]]));
    rowStart = rowEnd;
  }
  return ordered;
}

}  // namespace wayfern
