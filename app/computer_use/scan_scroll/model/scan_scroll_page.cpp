#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Page = MacOSComputerScanScrollPage;

std::vector<const MacOSComputerScanScrollLine*> accessibilityLinesOf(const Page& page) {
  std::vector<const MacOSComputerScanScrollLine*> lines;
  for (const auto& line : page.locatedLines) {
    if (line.source == "accessibility") lines.push_back(&line);
  }
  return lines;
}

bool positionsDiffer(const Page& a, const Page& b) { return a.position && b.position && *a.position != *b.position; }

struct PageTextAnchor {
  double delta;
};

}  // namespace

std::vector<std::string> Page::lineTexts() const {
  std::vector<std::string> texts;
  texts.reserve(locatedLines.size());
  for (const auto& line : locatedLines) texts.push_back(line.text);
  return texts;
}

Page Page::withoutCapture() const {
  Page copy = *this;
  copy.regionPNG.reset();
  copy.capture.reset();
  return copy;
}

std::set<std::uint32_t> Page::surfaceWindowIDs() const {
  std::set<std::uint32_t> windows;
  if (!capture) return windows;
  windows.insert(capture->target.windowID);
  for (const auto& related : capture->relatedWindows) windows.insert(related.windowID);
  return windows;
}

bool Page::hasSameAccessibilityContent(const Page& other) const {
  const auto mine = accessibilityLinesOf(*this);
  if (mine.size() <= 2) return false;
  std::set<std::string_view> distinct;
  for (const auto* line : mine) distinct.insert(line->text);
  if (distinct.size() < 3) return false;
  const auto theirs = accessibilityLinesOf(other);
  if (theirs.size() != mine.size() || accessibilityFingerprint != other.accessibilityFingerprint) return false;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (mine[i]->contentIncomplete || theirs[i]->contentIncomplete || mine[i]->text != theirs[i]->text ||
        mine[i]->frame != theirs[i]->frame) {
      return false;
    }
  }
  return true;
}

bool Page::sameSurfaceAs(const Page& other) const {
  return identity == other.identity && bounds == other.bounds && windowFrame.width == other.windowFrame.width &&
         windowFrame.height == other.windowFrame.height;
}

bool Page::showsSameObservation(const Page& other) const {
  if (!sameSurfaceAs(other) || position != other.position) return false;
  if (regionPNG && other.regionPNG) return *regionPNG == *other.regionPNG;
  if (regionPNG || other.regionPNG) return false;
  return !accessibilityTruncated && !other.accessibilityTruncated && locatedLines.size() >= 3 &&
         !accessibilityFingerprint.empty() && accessibilityFingerprint == other.accessibilityFingerprint &&
         hasSameAccessibilityContent(other);
}

std::optional<bool> Page::unchangedVerdict(const Page& other) const {
  if (positionsDiffer(*this, other)) return false;
  if (visualFingerprint && other.visualFingerprint) {
    const double d = distance(*visualFingerprint, *other.visualFingerprint);
    if (d <= 1.5) return true;
    if (d < 3) return std::nullopt;
    return false;
  }
  if (accessibilityTextTranslation(other)) return false;
  if (accessibilityTruncated || other.accessibilityTruncated) return std::nullopt;
  return accessibilityFingerprint == other.accessibilityFingerprint;
}

std::string Page::movementEvidenceKind(const Page& other) const {
  if (positionsDiffer(*this, other)) return "accessibilityScrollPosition";
  if (visualFingerprint && other.visualFingerprint) return "pixelChange";
  if (accessibilityTextTranslation(other)) return "accessibilityTextTranslation";
  if (accessibilityTruncated || other.accessibilityTruncated) return "incompleteAccessibilityObservation";
  return "accessibilityContentChange";
}

bool Page::showsMovementFrom(const Page& earlier) const {
  if (positionsDiffer(*this, earlier)) return true;
  if (!visualFingerprint || !earlier.visualFingerprint) return false;
  return showsScrolledRows(*visualFingerprint, *earlier.visualFingerprint);
}

bool Page::settleMatch(const Page& other) const {
  if (!sameSurfaceAs(other) || positionsDiffer(*this, other)) return false;
  if (visualFingerprint && other.visualFingerprint) return distance(*visualFingerprint, *other.visualFingerprint) <= 1.5;
  if (accessibilityTruncated || other.accessibilityTruncated) return hasSameAccessibilityContent(other);
  return accessibilityFingerprint == other.accessibilityFingerprint;
}

std::optional<double> Page::accessibilityTextTranslation(const Page& other) const {
  if (visualFingerprint || other.visualFingerprint || identity != other.identity || bounds != other.bounds) {
    return std::nullopt;
  }
  std::optional<double> counted;
  int countingMeasurements = 0;
  for (const auto direction : {ComputerSearchDirection::up, ComputerSearchDirection::down}) {
    const auto measured = textAnchorTranslation(other, *this, direction);
    if (measured.translation && measured.anchors >= 3) {
      counted = measured.translation;
      ++countingMeasurements;
    }
  }
  return countingMeasurements == 1 ? counted : std::nullopt;
}

MacOSComputerScanScrollTextAnchorTranslation textAnchorTranslation(const Page& previous, const Page& current,
                                                                   ComputerSearchDirection direction) {
  std::map<std::string_view, int> previousTextCounts;
  for (const auto& line : previous.locatedLines) ++previousTextCounts[line.text];

  std::vector<PageTextAnchor> anchors;
  for (const auto& line : previous.locatedLines) {
    if (line.contentIncomplete || foundation::text::graphemeCount(line.text) < 4 || previousTextCounts[line.text] != 1) {
      continue;
    }
    const MacOSComputerScanScrollLine* match = nullptr;
    int matches = 0;
    for (const auto& candidate : current.locatedLines) {
      if (!candidate.contentIncomplete && candidate.text == line.text && std::abs(candidate.frame.x - line.frame.x) <= 8) {
        match = &candidate;
        ++matches;
      }
    }
    if (matches != 1) continue;
    const double delta = midY(line.frame) - midY(match->frame);
    const bool fitsDirection = direction == ComputerSearchDirection::down ? delta > 0 : delta < 0;
    if (std::abs(delta) > 2 && std::abs(delta) < 0.95 * previous.bounds.height && fitsDirection) {
      anchors.push_back({delta});
    }
  }
  if (anchors.empty()) return {};

  const auto clusterOf = [&](const PageTextAnchor& seed) {
    std::vector<double> members;
    for (const auto& anchor : anchors) {
      if (std::abs(anchor.delta - seed.delta) <= 5) members.push_back(anchor.delta);
    }
    return members;
  };
  std::vector<std::vector<double>> clusters;
  for (const auto& anchor : anchors) clusters.push_back(clusterOf(anchor));
  const auto winner = std::max_element(clusters.begin(), clusters.end(),
                                       [](const auto& a, const auto& b) { return a.size() < b.size(); });
  const auto count = winner->size();
  std::vector<double> sorted = *winner;
  std::sort(sorted.begin(), sorted.end());
  const double translation = sorted[count / 2];
  for (const auto& cluster : clusters) {
    if (cluster.size() >= count && std::abs(cluster.front() - translation) > 5) return {};
  }
  return {translation, static_cast<int>(count)};
}

}  // namespace wayfern
