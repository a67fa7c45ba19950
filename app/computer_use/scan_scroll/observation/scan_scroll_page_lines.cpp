#include "app/computer_use/scan_scroll/observation/scan_scroll_page_lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "app/computer_use/accessibility_reader/accessibility_role_sets.hpp"
#include "app/computer_use/search/search_matching.hpp"

namespace wayfern {
namespace {

platform::DesktopRect regionOnScreen(const MacOSComputerVisibleTree& tree, const ComputerWindowLocalBounds& region) {
  return {tree.windowFrame.x + region.x, tree.windowFrame.y + region.y, region.width, region.height};
}

bool intersects(const platform::DesktopRect& a, const platform::DesktopRect& b) {
  return a.intersection(b).width > 0;
}

// Split at white space (Unicode's), empty pieces dropped, joined with one blank.
std::string singleSpaced(std::string_view text) {
  std::string result;
  bool pendingBlank = false;
  std::int32_t offset = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  while (offset < length) {
    const auto start = offset;
    UChar32 codePoint = 0;
    U8_NEXT(text.data(), offset, length, codePoint);
    if (codePoint >= 0 && u_isUWhiteSpace(codePoint)) {
      pendingBlank = !result.empty();
      continue;
    }
    if (pendingBlank) result += ' ';
    pendingBlank = false;
    result.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
  }
  return result;
}

// The first `count` code points of `text`.
std::string_view leadingCodePoints(std::string_view text, std::size_t count) {
  std::int32_t offset = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::size_t taken = 0; taken < count && offset < length; ++taken) U8_FWD_1(text.data(), offset, length);
  return text.substr(0, static_cast<std::size_t>(offset));
}

std::string oneDecimalTruncated(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", std::trunc(value));
  return buffer;
}

void sortByTopThenLeft(std::vector<MacOSComputerScanScrollLine>& lines) {
  std::ranges::stable_sort(lines, [](const MacOSComputerScanScrollLine& a, const MacOSComputerScanScrollLine& b) {
    if (a.frame.y != b.frame.y) return a.frame.y < b.frame.y;
    return a.frame.x < b.frame.x;
  });
}

double area(const ComputerWindowLocalBounds& frame) { return frame.width * frame.height; }

double overlapArea(const ComputerWindowLocalBounds& a, const ComputerWindowLocalBounds& b) {
  const double width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const double height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return width > 0 && height > 0 ? width * height : 0;
}

bool repeats(const MacOSComputerScanScrollLine& kept, const std::string& keptText, const MacOSComputerScanScrollLine& line,
             const std::string& lineText) {
  if (keptText != lineText) return false;
  const double smaller = std::min(area(kept.frame), area(line.frame));
  const double overlap = overlapArea(kept.frame, line.frame);
  return smaller > 0 && overlap > 0 && overlap >= 0.35 * smaller;
}

}  // namespace

bool isRowLikeRole(std::string_view role) { return role == "AXRow" || role == "AXListItem" || role == "AXCell"; }

std::vector<MacOSComputerScanScrollLine> collectAccessibilityLines(const MacOSComputerVisibleTree& tree,
                                                                   const ComputerWindowLocalBounds& region) {
  const auto onScreen = regionOnScreen(tree, region);
  std::vector<const MacOSComputerElementCandidate*> kept;
  for (const auto& candidate : tree.candidates) {
    const auto& role = candidate.facts.role;
    if (isScrollContainerRole(role) || role == "AXTextArea") continue;
    if (!candidate.frame || !candidate.visibleFrame || !intersects(*candidate.visibleFrame, onScreen)) continue;
    if (!isRowLikeRole(role) && !onScreen.contains(*candidate.frame)) continue;
    kept.push_back(&candidate);
  }
  std::ranges::stable_sort(kept, [](const MacOSComputerElementCandidate* a, const MacOSComputerElementCandidate* b) {
    if (a->frame->y != b->frame->y) return a->frame->y < b->frame->y;
    return a->frame->x < b->frame->x;
  });
  std::vector<MacOSComputerScanScrollLine> lines;
  for (const auto* candidate : kept) {
    auto text = singleSpaced(candidate->searchableText());
    if (text.empty()) continue;
    const bool rowLike = isRowLikeRole(candidate->facts.role);
    const auto& rectangle = rowLike ? *candidate->frame : *candidate->visibleFrame;
    MacOSComputerScanScrollLine line;
    line.text = std::move(text);
    line.frame = {rectangle.x - tree.windowFrame.x, rectangle.y - tree.windowFrame.y, rectangle.width, rectangle.height};
    line.source = "accessibility";
    line.contentUnit = rowLike;
    line.associatedContentOutsideRegion = !onScreen.contains(*candidate->frame);
    line.contentIncomplete = candidate->childrenTruncated;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<MacOSComputerScanScrollLine> mergeLines(std::vector<MacOSComputerScanScrollLine> accessibility,
                                                    const std::vector<MacOSComputerScanScrollLine>& recognised) {
  std::vector<std::string> foldedTexts;
  foldedTexts.reserve(accessibility.size() + recognised.size());
  for (const auto& line : accessibility) foldedTexts.push_back(normalizeSearchText(line.text));
  for (const auto& line : recognised) {
    auto folded = normalizeSearchText(line.text);
    bool duplicate = false;
    for (std::size_t index = 0; index < accessibility.size() && !duplicate; ++index) {
      duplicate = repeats(accessibility[index], foldedTexts[index], line, folded);
    }
    if (duplicate) continue;
    accessibility.push_back(line);
    foldedTexts.push_back(std::move(folded));
  }
  sortByTopThenLeft(accessibility);
  return accessibility;
}

std::string makeAccessibilityFingerprint(const MacOSComputerVisibleTree& tree, const ComputerWindowLocalBounds& region) {
  const auto onScreen = regionOnScreen(tree, region);
  std::string fingerprint;
  for (const auto& candidate : tree.candidates) {
    if (!candidate.visibleFrame || !intersects(*candidate.visibleFrame, onScreen)) continue;
    const auto& frame = *candidate.visibleFrame;
    if (!fingerprint.empty()) fingerprint += '\n';
    fingerprint += candidate.facts.role;
    fingerprint += '|';
    fingerprint += leadingCodePoints(candidate.searchableText(), 192);
    fingerprint += '|';
    fingerprint += oneDecimalTruncated(frame.x - tree.windowFrame.x) + ',' + oneDecimalTruncated(frame.y - tree.windowFrame.y) + ',' +
                   oneDecimalTruncated(frame.width) + ',' + oneDecimalTruncated(frame.height);
  }
  return fingerprint;
}

std::optional<MacOSComputerScanScrollRegionPixels> regionPixelRect(const ComputerWindowLocalBounds& region, std::uint32_t imageWidth,
                                                                std::uint32_t imageHeight, double windowWidth, double windowHeight) {
  if (!(windowWidth > 0) || !(windowHeight > 0)) return std::nullopt;
  const double scaleX = imageWidth / windowWidth;
  const double scaleY = imageHeight / windowHeight;
  const double left = std::floor(region.x * scaleX);
  const double top = std::floor(region.y * scaleY);
  const double right = std::ceil((region.x + region.width) * scaleX);
  const double bottom = std::ceil((region.y + region.height) * scaleY);
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) return std::nullopt;
  if (left < 0 || top < 0 || right > imageWidth || bottom > imageHeight || right <= left || bottom <= top) return std::nullopt;
  return MacOSComputerScanScrollRegionPixels{static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                                          static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top),
                                          scaleX, scaleY};
}

}  // namespace wayfern
